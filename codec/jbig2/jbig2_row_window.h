// Sliding windows over bitmap rows for the region procedures: the pixels of
// a row are taken a 32-bit big-endian word at a time and shifted into a
// context register one pixel per step. Pixels outside the row (left of 0,
// at or past the width, or of a row outside the bitmap) read as 0.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "platform/core/byte_order.h"

// The 32 pixels of `row` (`width` pixels) from x, a multiple of 32, on, as
// a big-endian word. Pixels left of 0 or at or past the width, and all of a
// missing row, read as 0; no byte past the row's (width + 7) / 8 is read.
inline uint32_t Jbig2RowWord(const uint8_t* row, int64_t x, int64_t width) {
  if (!row || x < 0 || x >= width) return 0;
  const int64_t valid = width - x;
  if (valid >= 32) return LoadBigEndian32(row + (x >> 3));
  uint32_t word = 0;
  for (int64_t i = 0; i < (valid + 7) >> 3; i++)
    word |= uint32_t{row[(x >> 3) + i]} << (24 - 8 * i);
  return word & ~(0xFFFFFFFFu >> valid);
}

// Stores `word` as the pixels of `row` from x, a multiple of 32, on, no
// further than the byte that holds the last pixel.
inline void Jbig2StoreRowWord(uint8_t* row, int64_t x, int64_t width, uint32_t word) {
  const int64_t valid = width - x;
  if (valid >= 32) {
    StoreBigEndian32(row + (x >> 3), word);
    return;
  }
  for (int64_t i = 0; i < (valid + 7) >> 3; i++) row[(x >> 3) + i] = uint8_t(word >> (24 - 8 * i));
}

class Jbig2RowPixels {
 public:
  // Pixels of row `y` of `bitmap` from its first pixel on.
  Jbig2RowPixels(const Jbig2Bitmap& bitmap, int64_t y) : width_(bitmap.width) {
    if (bitmap.data && y >= 0 && y < bitmap.height) row_ = bitmap.Row(int32_t(y));
  }

  uint32_t Next() {
    const int64_t x = next_++;
    if (!row_ || x >= width_) return 0;
    if (left_ == 0) {
      Load(x);
      left_ = 32;
    }
    const uint32_t bit = word_ >> 31;
    word_ <<= 1;
    left_--;
    return bit;
  }

 private:
  void Load(int64_t x) { word_ = Jbig2RowWord(row_, x, width_); }

  const uint8_t* row_ = nullptr;
  int64_t width_;
  int64_t next_ = 0;
  uint32_t word_ = 0;
  int left_ = 0;
};

// `width` pixels of one row ending `lead` pixels right of the current x:
// bit 0 is pixel x + lead, bit k pixel x + lead - k.
class Jbig2ContextWindow {
 public:
  Jbig2ContextWindow(const Jbig2Bitmap& bitmap, int64_t y, int lead, int width)
      : pixels_(bitmap, y), mask_((1u << width) - 1) {
    for (int i = 0; i < lead; i++) bits_ = bits_ << 1 | pixels_.Next();
  }
  // Moves to the next x; the bits then describe it.
  uint32_t Step() {
    bits_ = (bits_ << 1 | pixels_.Next());
    return bits_ & mask_;
  }

 private:
  Jbig2RowPixels pixels_;
  uint32_t mask_;
  uint32_t bits_ = 0;
};
