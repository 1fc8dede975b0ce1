/*
 * Decodes a JPEG held in memory row by row, optionally reduced by 2, 4 or 8. Create reads the
 * header and allocates one row buffer; Rewind then starts decompression, and GetNextLine returns
 * that same buffer for each row. The state decides which calls may touch libjpeg and whether Close
 * has something to destroy. Going back to the first row means opening the data again, unless only
 * the header has been read.
 */
#include "codec/jpeg_decoder.h"

#include <algorithm>
#include <cstring>

JpegDecoder* JpegDecoder::Create(const uint8_t* src, uint32_t size, int width, int height,
                                 int n_comps, int color_transform) {
  if (!src) return nullptr;
  const uint8_t* data = src;
  size_t data_size = size;
  SkipToStartOfImage(&data, &data_size);
  auto* decoder = new JpegDecoder(data, data_size, color_transform != 0);
  if (!decoder) return nullptr;
  // The image may have more components or columns than asked for, but not fewer.
  if (!decoder->OpenAndReadHeader() || decoder->info_.num_components < n_comps ||
      int64_t{decoder->info_.image_width} < width) {
    delete decoder;
    return nullptr;
  }
  decoder->orig_width_ = decoder->output_width_ = int32_t(decoder->info_.image_width);
  decoder->orig_height_ = decoder->output_height_ = int32_t(decoder->info_.image_height);
  decoder->n_comps_ = decoder->info_.num_components;
  decoder->bpc_ = 8;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 components take 15 bytes and get 16.
  // The buffer is sized for the unscaled image, so reduced rows fit too.
  decoder->pitch_ = (decoder->orig_width_ * decoder->n_comps_ + 3) / 4 * 4;
  decoder->row_ = static_cast<uint8_t*>(MemAlloc(size_t(decoder->pitch_)));
  if (!decoder->row_) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

JpegDecoder::JpegDecoder(const uint8_t* data, size_t size, bool color_transform)
    : data_(data), size_(size), color_transform_(color_transform) {
  std::memset(&info_, 0, sizeof info_);
}

JpegDecoder::~JpegDecoder() {
  Close();
  MemFree(row_);
}

void JpegDecoder::Release() { delete this; }

void JpegDecoder::Close() {
  if (state_ != State::kNone) jpeg_destroy_decompress(&info_);
  state_ = State::kNone;
}

int32_t JpegDecoder::GetSrcOffset() {
  if (state_ == State::kNone) return 0;
  return int32_t(std::min<size_t>(JpegDataSourceConsumed(source_), INT32_MAX));
}

bool JpegDecoder::OpenAndReadHeader() {
  Close();
  info_.err = InitJpegErrors(&errors_);
  if (setjmp(errors_.jump)) {
    // The jump can arrive while the state is still kNone, when Close would do nothing, so the
    // cleanup is done here.
    jpeg_destroy_decompress(&info_);
    state_ = State::kNone;
    return false;
  }
  jpeg_create_decompress(&info_);
  // Any state but kNone makes Close destroy the libjpeg object, which is needed if the header
  // turns out not to be usable.
  state_ = State::kFailed;  // until the header is read
  LimitJpegMemory(reinterpret_cast<j_common_ptr>(&info_));
  InitJpegDataSource(&source_, data_, size_);
  info_.src = &source_.manager;
  if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
  // Without the colour transform, three components come out in the colour space they are stored
  // in.
  if (info_.num_components == 3 && !color_transform_)
    info_.out_color_space = info_.jpeg_color_space;
  state_ = State::kHeaderRead;
  return true;
}

bool JpegDecoder::StartDecompress() {
  if (setjmp(errors_.jump)) {
    state_ = State::kFailed;
    return false;
  }
  info_.scale_num = 1;
  info_.scale_denom = unsigned(scale_denom_);
  if (!jpeg_start_decompress(&info_)) {
    state_ = State::kFailed;
    return false;
  }
  state_ = State::kStarted;
  return true;
}

bool JpegDecoder::ReadRow() {
  // The jump point set while opening is gone once that function has returned, so each row sets a
  // new one.
  if (setjmp(errors_.jump)) {
    state_ = State::kFailed;
    return false;
  }
  JSAMPROW rows[1] = {row_};
  return jpeg_read_scanlines(&info_, rows, 1) == 1;
}

void JpegDecoder::SetOutputSize() {
  // Rounds up, as libjpeg does when scaling: 101 columns at 1/4 give 26. Rewind compares the two
  // results.
  output_width_ = (orig_width_ + scale_denom_ - 1) / scale_denom_;
  output_height_ = (orig_height_ + scale_denom_ - 1) / scale_denom_;
  pitch_ = (n_comps_ * output_width_ + 3) / 4 * 4;
}

bool JpegDecoder::Rewind() {
  if (state_ != State::kHeaderRead && !OpenAndReadHeader()) return false;
  SetOutputSize();
  // The rows must be the ones the decoder was made for and fit the row.
  if (!StartDecompress() || int32_t(info_.output_width) != output_width_ ||
      int32_t(info_.output_height) != output_height_ ||
      int64_t{info_.output_width} * info_.output_components > pitch_) {
    // Leaves the state at kNone, so GetNextLine returns null instead of rows of an unexpected
    // size.
    Close();
    return false;
  }
  return true;
}

const uint8_t* JpegDecoder::GetNextLine() {
  if (state_ != State::kStarted) return nullptr;
  return ReadRow() ? row_ : nullptr;
}

void JpegDecoder::ApplyDownScale(int32_t dest_width, int32_t dest_height) {
  // The smaller ratio wins, so neither side is reduced below the requested size. From 1000 x 800
  // to 300 x 100 the ratios are 3 and 8; 3 selects a denominator of 2 and gives 500 x 400. A
  // requested size of 0 counts as 1.
  const int32_t ratio =
      std::min(orig_width_ / std::max(dest_width, 1), orig_height_ / std::max(dest_height, 1));
  const int32_t denom = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
  if (denom == scale_denom_) return;
  scale_denom_ = denom;
  SetOutputSize();
  RewindBeforeNextRow();
}
