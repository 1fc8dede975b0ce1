/*
 * Decodes flate or LZW data into one new buffer, creates row decoders for images, and compresses
 * with deflate. A whole-stream decode checks the predictor parameters, expands the data, and then
 * undoes the predictor on the result. The byte count returned refers to the compressed source,
 * while the output size travels through out_size.
 */
#include "codec/flate_module.h"

#include <zlib.h>

#include "base/memory_manager.h"
#include "base/codec_limits.h"
#include "codec/flate_decoder.h"
#include "codec/inflate_to_buffer.h"
#include "codec/lzw_decoder.h"
#include "codec/predictor.h"
#include "codec/zlib_streams.h"

namespace {

// Counts the output first, then decodes into a block of exactly that size.
int64_t LzwDecodeToBuffer(const uint8_t* src, uint32_t size, int early_change, uint8_t** out,
                          uint32_t* out_size) {
  LzwDecoder decoder;
  // Both counts go in as limits and come back as actual values: `length` the output size, `used`
  // the source bytes read.
  uint64_t length = kMaxCodecBufferSize;
  uint32_t used = size;
  if (decoder.Decode(nullptr, &length, src, &used, early_change) != LzwDecoder::kSuccess) {
    return -1;
  }
  auto* buffer = static_cast<uint8_t*>(MemAlloc(length));
  if (!buffer) return -1;
  // The second pass reads only the bytes the first used and builds the same
  // table, so it produces exactly what was counted.
  decoder.Decode(buffer, &length, src, &used, early_change);
  *out = buffer;
  *out_size = uint32_t(length);
  return used;
}

}  // namespace

ScanlineDecoder* FlateModule::CreateDecoder(const uint8_t* src, uint32_t size, int width,
                                            int height, int n_comps, int bpc, int predictor,
                                            int colors, int bits_per_component, int columns) {
  return FlateDecoder::Create(src, size, width, height, n_comps, bpc, predictor, colors,
                              bits_per_component, columns);
}

int32_t FlateModule::FlateOrLzwDecode(bool is_lzw, const uint8_t* src, uint32_t size,
                                      int early_change, int predictor, int colors,
                                      int bits_per_component, int columns, uint32_t estimate,
                                      uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  PredictorLayout layout;
  // Checked before decoding, so bad parameters return with *out still null.
  if (size > kMaxCodecBufferSize ||
      !MakePredictorLayout(predictor, colors, bits_per_component, columns, &layout)) {
    return -1;
  }
  const int64_t consumed = is_lzw ? LzwDecodeToBuffer(src, size, early_change, out, out_size)
                                  : InflateToBuffer(src, size, estimate, out, out_size);
  if (consumed < 0) return -1;
  // PNG rows each lose their tag byte, so the size changes too: 3 rows of 4 bytes come in as 15
  // bytes and leave as 12. The TIFF predictor keeps the size and works in place.
  if (layout.kind == PredictorKind::kPng) {
    if (!UndoPngPredictor(out, out_size, layout)) return -1;
  } else if (layout.kind == PredictorKind::kTiff) {
    UndoTiffPredictor(*out, *out_size, layout);
  }
  return int32_t(consumed);
}

int FlateModule::Encode(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  z_stream* stream = OpenDeflateStream(size);
  if (!stream) return 0;
  // The bound of the stream's own window and tables: a small window splits
  // data that does not compress into more stored blocks.
  const uint64_t bound = deflateBound(stream, size);
  // An oversized bound takes the same exit as a failed allocation, so the stream is closed in both
  // cases.
  auto* buffer = bound > kMaxCodecBufferSize ? nullptr : static_cast<uint8_t*>(MemAlloc(bound));
  if (!buffer) {
    CloseDeflateStream(stream);
    return 0;
  }
  // zlib declares next_in without const, but deflate only reads from it.
  stream->next_in = const_cast<Bytef*>(src);
  stream->avail_in = size;
  stream->next_out = buffer;
  stream->avail_out = uInt(bound);
  // The output space is the full bound, so a single Z_FINISH call can complete the stream; any
  // other result counts as failure.
  const bool finished = deflate(stream, Z_FINISH) == Z_STREAM_END;
  // Read before the stream is closed, as the total lives in it.
  const uint64_t length = stream->total_out;
  CloseDeflateStream(stream);
  if (!finished) {
    MemFree(buffer);
    return 0;
  }
  *out = buffer;
  *out_size = uint32_t(length);
  return 1;
}
