#include "codec/jbig2/jbig2_bitmap.h"

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"
#include "platform/core/byte_order.h"

int Jbig2Bitmap::DataSize(uint64_t width, uint64_t height, uint64_t* bytes) {
  if (width > kMaxSide || height > kMaxSide) return kJbig2TooLarge;
  if (!MultiplyWithinLimit(Jbig2Stride(width), height, bytes)) return kJbig2TooLarge;
  return kJbig2Ok;
}

Jbig2Bitmap* Jbig2Bitmap::Create(Jbig2Allocator* allocator, uint64_t width, uint64_t height) {
  uint64_t bytes = 0;
  if (DataSize(width, height, &bytes) != kJbig2Ok) return nullptr;
  Jbig2Bitmap* bitmap = Jbig2New<Jbig2Bitmap>(allocator);
  if (!bitmap) return nullptr;
  bitmap->allocator = allocator;
  bitmap->width = int32_t(width);
  bitmap->height = int32_t(height);
  bitmap->stride = int32_t(Jbig2Stride(width));
  if (bytes > 0) {
    bitmap->data = static_cast<uint8_t*>(allocator->Alloc(bytes));
    if (!bitmap->data) {
      Jbig2Delete(allocator, bitmap);
      return nullptr;
    }
    bitmap->owns_data = 1;
  }
  return bitmap;
}

Jbig2Bitmap* Jbig2Bitmap::Wrap(Jbig2Allocator* allocator, int32_t width, int32_t height,
                               int32_t stride, uint8_t* buffer) {
  Jbig2Bitmap* bitmap = Jbig2New<Jbig2Bitmap>(allocator);
  if (!bitmap) return nullptr;
  bitmap->allocator = allocator;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->stride = stride;
  bitmap->data = buffer;
  return bitmap;
}

Jbig2Bitmap* Jbig2Bitmap::Copy() const {
  Jbig2Bitmap* copy = Create(allocator, uint64_t(width), uint64_t(height));
  if (!copy) return nullptr;
  if (data && copy->data) {
    // A wrapped source may have another stride; rows are copied as far as
    // both reach and the copy's padding is cleared.
    const int32_t row_bytes = std::min(stride, copy->stride);
    for (int32_t y = 0; y < height; y++) {
      std::memcpy(copy->Row(y), Row(y), size_t(row_bytes));
      std::memset(copy->Row(y) + row_bytes, 0, size_t(copy->stride - row_bytes));
    }
  } else if (copy->data) {
    copy->Fill(0);
  }
  return copy;
}

void Jbig2Bitmap::Release(Jbig2Bitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->owns_data) bitmap->allocator->Free(bitmap->data);
  Jbig2Delete(bitmap->allocator, bitmap);
}

int Jbig2Bitmap::SetPixel(int64_t x, int64_t y, int value) {
  if (!data || x < 0 || y < 0 || x >= width || y >= height) return 0;
  uint8_t& byte = data[y * stride + (x >> 3)];
  const uint8_t mask = uint8_t(0x80 >> (x & 7));
  byte = value ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
  return 1;
}

void Jbig2Bitmap::CopyRow(int32_t dest_row, int32_t source_row) {
  if (!data || dest_row < 0 || dest_row >= height) return;
  if (source_row < 0 || source_row >= height) {
    std::memset(Row(dest_row), 0, size_t(stride));
  } else {
    std::memcpy(Row(dest_row), Row(source_row), size_t(stride));
  }
}

void Jbig2Bitmap::Fill(int value) {
  if (!data) return;
  std::memset(data, value ? 0xFF : 0x00, size_t(int64_t{stride} * height));
}

int Jbig2Bitmap::GrowHeight(uint64_t new_height, int value) {
  if (new_height <= uint64_t(height)) return kJbig2Ok;
  uint64_t bytes = 0;
  if (new_height > kMaxSide || !MultiplyWithinLimit(uint64_t(stride), new_height, &bytes)) {
    return kJbig2TooLarge;
  }
  if (bytes > 0) {
    // A page created with no rows has no data yet: the first growth
    // allocates it.
    if (!owns_data && data) return kJbig2SyntaxError;  // a caller's buffer cannot grow
    void* grown = data ? allocator->Realloc(data, bytes) : allocator->Alloc(bytes);
    if (!grown) return kJbig2SyntaxError;
    data = static_cast<uint8_t*>(grown);
    owns_data = 1;
    const uint64_t old_bytes = uint64_t(stride) * uint64_t(height);
    std::memset(data + old_bytes, value ? 0xFF : 0x00, bytes - old_bytes);
  }
  height = int32_t(new_height);
  return kJbig2Ok;
}

namespace {

// Rows are handled as big-endian words: the first pixel in the top bit.

// `count` (1 to 8) bytes in the top of a word.
inline uint64_t LoadBytes(const uint8_t* p, int64_t count) {
  if (count == 8) return LoadBigEndian64(p);
  uint64_t word = 0;
  for (int64_t i = 0; i < count; i++) word |= uint64_t(p[i]) << (56 - 8 * i);
  return word;
}

inline void StoreBytes(uint8_t* p, int64_t count, uint64_t word) {
  if (count == 8) return StoreBigEndian64(p, word);
  for (int64_t i = 0; i < count; i++) p[i] = uint8_t(word >> (56 - 8 * i));
}

// The 64 pixels of a row from pixel x on (x >= -7), reading no byte outside
// its first `row_bytes`; pixels outside them read as 0, others past the
// width as whatever the padding holds.
inline uint64_t RowBits(const uint8_t* row, int64_t row_bytes, int64_t x) {
  const int64_t first = x >> 3;
  const int shift = int(x & 7);
  uint64_t high = 0, next = 0;
  if (first >= 0 && first + 9 <= row_bytes) {
    high = LoadBigEndian64(row + first);
    next = row[first + 8];
  } else {
    const int64_t end = std::min<int64_t>(first + 9, row_bytes);
    for (int64_t i = std::max<int64_t>(first, 0); i < end; i++) {
      if (i - first < 8) {
        high |= uint64_t(row[i]) << (56 - 8 * (i - first));
      } else {
        next = row[i];
      }
    }
  }
  return shift ? high << shift | next >> (8 - shift) : high;
}

template <Jbig2ComposeOp op>
inline uint64_t Combine(uint64_t target, uint64_t source) {
  switch (op) {
    case Jbig2ComposeOp::kOr:
      return target | source;
    case Jbig2ComposeOp::kAnd:
      return target & source;
    case Jbig2ComposeOp::kXor:
      return target ^ source;
    case Jbig2ComposeOp::kXnor:
      return ~(target ^ source);
    case Jbig2ComposeOp::kReplace:
      return source;
  }
  return target;
}

// Combines the source pixels onto target pixels left … right - 1 of rows
// top … bottom - 1 (all inside the target), the source placed at (x, y).
// Target bytes go 8 at a time from the byte of `left`, never past the byte
// of pixel right - 1; pixels outside the span keep their bits.
template <Jbig2ComposeOp op>
void ComposeRows(const Jbig2Bitmap& source, Jbig2Bitmap* target, int64_t x, int64_t y, int64_t left,
                 int64_t right, int64_t top, int64_t bottom) {
  const int64_t first_byte = left >> 3;
  const int64_t last_byte = (right - 1) >> 3;
  const int64_t source_bytes = (int64_t{source.width} + 7) >> 3;
  for (int64_t ty = top; ty < bottom; ty++) {
    const uint8_t* in = source.Row(int32_t(ty - y));
    uint8_t* out = target->Row(int32_t(ty));
    for (int64_t byte = first_byte; byte <= last_byte; byte += 8) {
      const int64_t count = std::min<int64_t>(8, last_byte - byte + 1);
      const int64_t word_x = byte * 8;
      uint64_t mask = ~uint64_t{0};
      if (left > word_x) mask &= ~uint64_t{0} >> (left - word_x);
      if (right < word_x + 64) mask &= ~(~uint64_t{0} >> (right - word_x));
      const uint64_t old_word = LoadBytes(out + byte, count);
      const uint64_t combined = Combine<op>(old_word, RowBits(in, source_bytes, word_x - x));
      StoreBytes(out + byte, count, (old_word & ~mask) | (combined & mask));
    }
  }
}

// A row of up to 64 pixels in the top of a word: whole words where the
// row's stride holds them, so bits past the width may be padding.
inline uint64_t LoadRowStart(const uint8_t* row, int32_t stride, int64_t row_bytes) {
  if (stride >= 8) return LoadBigEndian64(row);
  if (stride >= 4) return uint64_t{LoadBigEndian32(row)} << 32;
  return LoadBytes(row, std::min<int64_t>(row_bytes, 8));
}

// ComposeRows for the common small case, glyphs and patterns: the source
// lies right of the target's byte of `left` (x >= left & ~7) and the span
// fits one word, so each row is one load, shift and store.
template <Jbig2ComposeOp op>
void ComposeNarrowRows(const Jbig2Bitmap& source, Jbig2Bitmap* target, int64_t x, int64_t y,
                       int64_t left, int64_t right, int64_t top, int64_t bottom) {
  const int64_t first_byte = left >> 3;
  const int64_t word_x = first_byte * 8;
  const int source_shift = int(x - word_x);  // 0 … 7
  const int64_t source_bytes = (int64_t{source.width} + 7) >> 3;
  const bool whole_target_word = first_byte + 8 <= target->stride;
  const int64_t target_bytes = ((right - 1) >> 3) - first_byte + 1;
  uint64_t mask = ~uint64_t{0} >> (left - word_x);
  if (right < word_x + 64) mask &= ~(~uint64_t{0} >> (right - word_x));
  for (int64_t ty = top; ty < bottom; ty++) {
    const uint64_t bits =
        LoadRowStart(source.Row(int32_t(ty - y)), source.stride, source_bytes) >> source_shift;
    uint8_t* out = target->Row(int32_t(ty)) + first_byte;
    const uint64_t old_word =
        whole_target_word ? LoadBigEndian64(out) : LoadBytes(out, target_bytes);
    const uint64_t result = (old_word & ~mask) | (Combine<op>(old_word, bits) & mask);
    if (whole_target_word) {
      StoreBigEndian64(out, result);
    } else {
      StoreBytes(out, target_bytes, result);
    }
  }
}

template <Jbig2ComposeOp op>
void ComposeSpan(const Jbig2Bitmap& source, Jbig2Bitmap* target, int64_t x, int64_t y, int64_t left,
                 int64_t right, int64_t top, int64_t bottom) {
  const int64_t word_x = (left >> 3) * 8;
  if (x >= word_x && right - word_x <= 64) {
    ComposeNarrowRows<op>(source, target, x, y, left, right, top, bottom);
  } else {
    ComposeRows<op>(source, target, x, y, left, right, top, bottom);
  }
}

// Combines `source` placed at (x, y) onto `target`, clipped to it.
void ComposeClipped(const Jbig2Bitmap& source, Jbig2Bitmap* target, int64_t x, int64_t y,
                    Jbig2ComposeOp op, int64_t clip_left = 0, int64_t clip_right = INT64_MAX) {
  const int64_t left = std::max<int64_t>(x, std::max<int64_t>(clip_left, 0));
  const int64_t right =
      std::min<int64_t>(x + source.width, std::min<int64_t>(clip_right, target->width));
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(y + source.height, target->height);
  if (left >= right || top >= bottom) return;
  switch (op) {
    case Jbig2ComposeOp::kOr:
      return ComposeSpan<Jbig2ComposeOp::kOr>(source, target, x, y, left, right, top, bottom);
    case Jbig2ComposeOp::kAnd:
      return ComposeSpan<Jbig2ComposeOp::kAnd>(source, target, x, y, left, right, top, bottom);
    case Jbig2ComposeOp::kXor:
      return ComposeSpan<Jbig2ComposeOp::kXor>(source, target, x, y, left, right, top, bottom);
    case Jbig2ComposeOp::kXnor:
      return ComposeSpan<Jbig2ComposeOp::kXnor>(source, target, x, y, left, right, top, bottom);
    case Jbig2ComposeOp::kReplace:
      return ComposeSpan<Jbig2ComposeOp::kReplace>(source, target, x, y, left, right, top, bottom);
  }
}

}  // namespace

Jbig2Bitmap* Jbig2Bitmap::Extract(int64_t x, int64_t y, uint64_t w, uint64_t h) const {
  Jbig2Bitmap* part = Create(allocator, w, h);
  if (!part || !part->data) return part;
  part->Fill(0);
  // Pixels past this bitmap's width stay 0 whatever its padding holds: the
  // copy covers only the pixels inside it.
  if (data) ComposeClipped(*this, part, -x, -y, Jbig2ComposeOp::kReplace);
  return part;
}

int Jbig2Bitmap::ComposeOnto(Jbig2Bitmap* target, int64_t x, int64_t y, Jbig2ComposeOp op) const {
  if (!data || !target->data) return 0;
  if (x < -kMaxOffset || x > kMaxOffset || y < -kMaxOffset || y > kMaxOffset) return 0;
  ComposeClipped(*this, target, x, y, op);
  return 1;
}

int Jbig2Bitmap::ComposeOntoColumns(Jbig2Bitmap* target, int64_t x, int64_t y, Jbig2ComposeOp op,
                                    int64_t column, int64_t width) const {
  if (!data || !target->data) return 0;
  if (x < -kMaxOffset || x > kMaxOffset || y < -kMaxOffset || y > kMaxOffset) return 0;
  ComposeClipped(*this, target, column + x, y, op, column, column + width);
  return 1;
}
