/*
 * Produces image scanlines from zlib data, one per call, and undoes a PNG or TIFF predictor on the
 * way. Create checks the geometry and allocates the row buffers, Rewind opens the stream, and each
 * GetNextLine then inflates as much as one scanline needs. Predictor rows may differ in length
 * from scanlines, so a partly used one is carried over between calls. The stream only runs
 * forward, so going back to an earlier row means Rewind and decoding again.
 */
#include "codec/flate_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"
#include "codec/zlib_streams.h"

namespace {

uint8_t* NewZeroedBlock(uint64_t size) {
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  if (block) std::memset(block, 0, size);
  return block;
}

}  // namespace

FlateDecoder* FlateDecoder::Create(const uint8_t* src, uint32_t size, int width, int height,
                                   int n_comps, int bpc, int predictor, int colors,
                                   int bits_per_component, int columns) {
  uint64_t pitch = 0;
  PredictorLayout layout;
  if (width < 1 || height < 1 || n_comps < 1 || !IsSupportedComponentDepth(bpc) ||
      !PackedRowBytes(uint64_t(width), uint64_t(n_comps), uint64_t(bpc), &pitch) ||
      !MakePredictorLayout(predictor, colors, bits_per_component, columns, &layout)) {
    return nullptr;
  }
  auto* decoder = new FlateDecoder(src, size, layout);
  if (!decoder) return nullptr;
  decoder->orig_width_ = decoder->output_width_ = width;
  decoder->orig_height_ = decoder->output_height_ = height;
  decoder->n_comps_ = n_comps;
  decoder->bpc_ = bpc;
  decoder->pitch_ = int32_t(pitch);
  // On failure the destructor frees whichever rows were allocated; the other pointers are still
  // null.
  if (!decoder->AllocateRows()) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

FlateDecoder::FlateDecoder(const uint8_t* src, uint32_t size, const PredictorLayout& layout)
    : src_(src), src_size_(size), layout_(layout) {}

FlateDecoder::~FlateDecoder() {
  CloseInflateStream(stream_);
  MemFree(scanline_);
  MemFree(previous_row_);
  MemFree(current_row_);
  MemFree(raw_row_);
}

void FlateDecoder::Release() { delete this; }

bool FlateDecoder::AllocateRows() {
  scanline_ = NewZeroedBlock(uint64_t(pitch_));
  if (!scanline_) return false;
  // Without a predictor, data inflates straight into scanline_, so the other three buffers stay
  // null.
  if (layout_.kind == PredictorKind::kNone) return true;
  previous_row_ = NewZeroedBlock(layout_.row_bytes);
  current_row_ = NewZeroedBlock(layout_.row_bytes);
  raw_row_ = NewZeroedBlock(uint64_t{layout_.row_bytes} + 1);
  return previous_row_ && current_row_ && raw_row_;
}

int32_t FlateDecoder::GetSrcOffset() {
  return stream_ ? int32_t(std::min<uint64_t>(stream_->total_in, INT32_MAX)) : 0;
}

bool FlateDecoder::Rewind() {
  CloseInflateStream(stream_);
  stream_ = OpenInflateStream(src_, src_size_);
  if (!stream_) return false;
  // PNG filters treat the row above the first one as zeros, so a restart must not see the last row
  // of the earlier run.
  if (previous_row_) std::memset(previous_row_, 0, layout_.row_bytes);
  leftover_ = 0;
  return true;
}

void FlateDecoder::InflateRow(uint8_t* dest, uint32_t size) {
  // Without a stream nothing is filled and the whole row becomes zeros.
  const size_t filled = stream_ ? InflateInto(stream_, dest, size) : 0;
  std::memset(dest + filled, 0, size - filled);
}

void FlateDecoder::DecodePredictorRow(uint8_t* dest) {
  if (layout_.kind == PredictorKind::kTiff) {
    InflateRow(dest, layout_.row_bytes);
    UndoTiffPredictorRow(dest, layout_);
    return;
  }
  InflateRow(raw_row_, layout_.row_bytes + 1);
  std::memcpy(dest, raw_row_ + 1, layout_.row_bytes);
  UnfilterPngRow(raw_row_[0], dest, previous_row_, layout_);
  // The next row's filter refers to decoded bytes, and `dest` will be overwritten by then.
  std::memcpy(previous_row_, dest, layout_.row_bytes);
}

const uint8_t* FlateDecoder::GetNextLine() {
  const uint32_t pitch = uint32_t(pitch_);
  if (layout_.kind == PredictorKind::kNone) {
    InflateRow(scanline_, pitch);
  } else if (layout_.row_bytes == pitch) {
    DecodePredictorRow(scanline_);
  } else {
    // Predictor rows of another size: hand out what is left of the current
    // one first, then decode more until the scanline is full.
    for (uint32_t filled = 0; filled < pitch;) {
      if (leftover_ == 0) {
        DecodePredictorRow(current_row_);
        leftover_ = layout_.row_bytes;
      }
      // With a pitch of 10 and predictor rows of 4, the first call takes 4, 4 and 2 and leaves 2;
      // the next takes those 2, then 4 and 4.
      const uint32_t take = std::min(leftover_, pitch - filled);
      std::memcpy(scanline_ + filled, current_row_ + (layout_.row_bytes - leftover_), take);
      filled += take;
      leftover_ -= take;
    }
  }
  return scanline_;
}
