// A 1-bit bitmap: rows top to bottom, most significant bit first, 1 = black.
// Bitmaps the decoder creates have whole 32-bit words per row; bits past the
// width (padding) may be set, and every reader takes them as 0.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"

enum class Jbig2ComposeOp : uint8_t { kOr = 0, kAnd = 1, kXor = 2, kXnor = 3, kReplace = 4 };

struct Jbig2Bitmap {
  // No side may pass this: it keeps every coordinate sum within int32.
  static constexpr uint64_t kMaxSide = uint64_t{1} << 24;
  // Composition places a bitmap no further than this from the origin.
  static constexpr int32_t kMaxOffset = 1048576;

  Jbig2Allocator* allocator = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint8_t* data = nullptr;
  uint32_t owns_data = 0;

  // Bytes of data a created bitmap of these sides holds, or an error: -6
  // when a side or the block passes the codec limit.
  static int DataSize(uint64_t width, uint64_t height, uint64_t* bytes);
  // A new bitmap whose data is not cleared; none when a side or the size
  // passes the limits or the allocation fails. No data for an empty side.
  static Jbig2Bitmap* Create(Jbig2Allocator* allocator, uint64_t width, uint64_t height);
  static Jbig2Bitmap* Wrap(Jbig2Allocator* allocator, int32_t width, int32_t height, int32_t stride,
                           uint8_t* buffer);
  Jbig2Bitmap* Copy() const;
  // Frees the data when owned, then the record; null is ignored.
  static void Release(Jbig2Bitmap* bitmap);

  int GetPixel(int64_t x, int64_t y) const {
    if (!data || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return (data[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  int SetPixel(int64_t x, int64_t y, int value);
  uint8_t* Row(int32_t y) const { return data + int64_t{y} * stride; }
  void CopyRow(int32_t dest_row, int32_t source_row);
  void Fill(int value);
  // Makes the bitmap `new_height` rows high, the rows below the old height
  // filled with `value`; 0 or an error code (-6 past the limits, -3 when the
  // block cannot be had), the bitmap unchanged on error.
  int GrowHeight(uint64_t new_height, int value);
  // A new bitmap of the pixels at (x, y) onward; pixels outside this bitmap
  // are 0. None when it cannot be created.
  Jbig2Bitmap* Extract(int64_t x, int64_t y, uint64_t width, uint64_t height) const;
  // Combines this bitmap into `target` at (x, y), clipped to the target; 0
  // when nothing could be done (no data, or an offset beyond kMaxOffset).
  int ComposeOnto(Jbig2Bitmap* target, int64_t x, int64_t y, Jbig2ComposeOp op) const;
  // As ComposeOnto for a region of `width` columns that lies in the
  // target's rows from column `column` on: (x, y) is relative to it and
  // nothing outside its columns changes.
  int ComposeOntoColumns(Jbig2Bitmap* target, int64_t x, int64_t y, Jbig2ComposeOp op,
                         int64_t column, int64_t width) const;
};

// Bytes per row of a created bitmap: whole 32-bit words.
inline uint64_t Jbig2Stride(uint64_t width) { return ((width + 31) / 8) & ~uint64_t{3}; }
