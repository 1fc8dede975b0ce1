/*
 * Turns requests for numbered rows into forward decodes. next_line_ is the number of the row that
 * the next GetNextLine call gives and last_line_ is the row before it, so a request looks in the
 * cache, then at last_line_, and only then restarts or reads ahead. ReadNextRow leaves next_line_
 * to its callers, which must raise it after each call.
 */
#include "codec/scanline_decoder.h"

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"
#include "codec/pause_indicator.h"

namespace {

// |value| without the overflow of -INT32_MIN.
int32_t Magnitude(int32_t value) {
  return value >= 0 ? value : value == INT32_MIN ? INT32_MAX : -value;
}

}  // namespace

ScanlineDecoder::~ScanlineDecoder() { FreeRowCache(); }

void ScanlineDecoder::FreeRowCache() {
  MemFreeEx(row_cache_, kMemMayFail);
  row_cache_ = nullptr;
}

void ScanlineDecoder::ClearImageData() { FreeRowCache(); }

const uint8_t* ScanlineDecoder::ReadNextRow() {
  // Kept for skipped rows too: after a skip, asking for the row just read
  // must give that row, not an older one.
  last_line_ = GetNextLine();
  // Rows enter the cache in order and without gaps: with 5 cached, only row 5 is appended. After a
  // restart, rows 0 to 4 are decoded again but not copied.
  if (last_line_ && row_cache_ && next_line_ == row_cache_->rows_cached &&
      row_cache_->rows_cached < row_cache_->height) {
    std::memcpy(row_cache_->Row(row_cache_->rows_cached), last_line_, row_cache_->pitch);
    row_cache_->rows_cached++;
  }
  return last_line_;
}

const uint8_t* ScanlineDecoder::GetScanline(int32_t line) {
  if (line < 0 || line >= output_height_) return nullptr;
  if (row_cache_ && line < row_cache_->rows_cached) return row_cache_->Row(line);
  if (next_line_ == line + 1) return last_line_;
  if (next_line_ < 0 || next_line_ > line) {
    if (!Rewind()) return nullptr;
    next_line_ = 0;
  }
  while (next_line_ < line) {
    ReadNextRow();
    next_line_++;
  }
  const uint8_t* row = ReadNextRow();
  next_line_++;
  return row;
}

int ScanlineDecoder::SkipToScanline(int32_t line, PauseIndicator* pause) {
  line = std::min(line, output_height_);
  if (row_cache_ && line < row_cache_->rows_cached) return 0;
  if (next_line_ == line || next_line_ - 1 == line) return 0;
  if (next_line_ < 0 || next_line_ > line) {
    Rewind();
    next_line_ = 0;
  }
  while (next_line_ < line) {
    ReadNextRow();
    next_line_++;
    // Asked only after a row is counted, so an interrupted skip has still moved on and the next
    // call resumes there.
    if (pause && pause->NeedToPauseNow()) return 1;
  }
  return 0;
}

void ScanlineDecoder::DownScale(int32_t dest_width, int32_t dest_height) {
  ApplyDownScale(Magnitude(dest_width), Magnitude(dest_height));
  // With the output geometry unchanged, the rows already cached stay usable.
  if (row_cache_ && row_cache_->width == output_width_ && row_cache_->height == output_height_ &&
      row_cache_->pitch == pitch_) {
    return;
  }
  FreeRowCache();
  uint64_t rows_size = 0;
  if (output_height_ < 0 || pitch_ < 0 ||
      !MultiplyWithinLimit(uint64_t(pitch_), uint64_t(output_height_), &rows_size) ||
      rows_size + sizeof(RowCache) > kMaxCodecBufferSize) {
    return;
  }
  row_cache_ = static_cast<RowCache*>(MemAllocEx(sizeof(RowCache) + rows_size, kMemMayFail));
  // Without a cache rows are still served, but going back means a restart.
  if (!row_cache_) return;
  *row_cache_ = RowCache{output_width_, output_height_, pitch_, 0};
}
