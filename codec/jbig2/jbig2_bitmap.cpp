#include "codec/jbig2/jbig2_bitmap.h"

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"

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

// Reads bits of one row as 32-bit big-endian words from any bit position;
// bits outside 0 … width - 1 read as 0 and no byte outside the row's
// whole bytes is touched.
class RowWords {
 public:
  RowWords(const uint8_t* row, int32_t width) : row_(row), width_(width) {}

  // The 32 bits from pixel x on (x may be negative).
  uint32_t At(int64_t x) const {
    if (x >= width_ || x <= -32) return 0;
    if (x < 0) return Load(0) >> (-x);
    return Load(x);
  }

 private:
  uint32_t Load(int64_t x) const {
    const int64_t last_byte = (int64_t{width_} - 1) >> 3;
    int64_t index = x >> 3;
    uint64_t bits = 0;
    for (int i = 0; i < 5; i++, index++) bits = bits << 8 | (index <= last_byte ? row_[index] : 0);
    uint32_t word = uint32_t(bits >> (8 - (x & 7)));
    const int64_t valid = int64_t{width_} - x;  // pixels of this word inside the row
    if (valid < 32) word &= ~(0xFFFFFFFFu >> valid);
    return word;
  }

  const uint8_t* row_;
  int32_t width_;
};

uint32_t Combine(uint32_t target, uint32_t source, Jbig2ComposeOp op) {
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

}  // namespace

Jbig2Bitmap* Jbig2Bitmap::Extract(int64_t x, int64_t y, uint64_t w, uint64_t h) const {
  Jbig2Bitmap* part = Create(allocator, w, h);
  if (!part || !part->data) return part;
  part->Fill(0);
  if (!data) return part;
  for (int32_t row = 0; row < part->height; row++) {
    const int64_t source_y = y + row;
    if (source_y < 0 || source_y >= height) continue;
    RowWords source(Row(int32_t(source_y)), width);
    uint8_t* out = part->Row(row);
    for (int32_t word = 0; word < part->stride / 4; word++) {
      const uint32_t bits = source.At(x + int64_t{word} * 32);
      out[word * 4] = uint8_t(bits >> 24);
      out[word * 4 + 1] = uint8_t(bits >> 16);
      out[word * 4 + 2] = uint8_t(bits >> 8);
      out[word * 4 + 3] = uint8_t(bits);
    }
  }
  return part;
}

int Jbig2Bitmap::ComposeOnto(Jbig2Bitmap* target, int64_t x, int64_t y, Jbig2ComposeOp op) const {
  if (!data || !target->data) return 0;
  if (x < -kMaxOffset || x > kMaxOffset || y < -kMaxOffset || y > kMaxOffset) return 0;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(x + width, target->width);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(y + height, target->height);
  if (left >= right || top >= bottom) return 1;
  for (int64_t ty = top; ty < bottom; ty++) {
    RowWords source(Row(int32_t(ty - y)), width);
    uint8_t* out = target->Row(int32_t(ty));
    // Target bytes are handled a word (4 bytes) at a time from the byte of
    // `left`, and never past the byte that holds pixel right - 1.
    const int64_t first_byte = left >> 3;
    const int64_t last_byte = (right - 1) >> 3;
    for (int64_t byte = first_byte; byte <= last_byte; byte += 4) {
      const int64_t count = std::min<int64_t>(4, last_byte - byte + 1);
      uint32_t old_word = 0;
      for (int64_t i = 0; i < count; i++) old_word |= uint32_t(out[byte + i]) << (24 - 8 * i);
      const int64_t word_x = byte * 8;
      uint32_t mask = 0xFFFFFFFFu;
      if (left > word_x) mask &= 0xFFFFFFFFu >> (left - word_x);
      if (right < word_x + 32) mask &= ~(0xFFFFFFFFu >> (right - word_x));
      const uint32_t combined = Combine(old_word, source.At(word_x - x), op);
      const uint32_t result = (old_word & ~mask) | (combined & mask);
      for (int64_t i = 0; i < count; i++) out[byte + i] = uint8_t(result >> (24 - 8 * i));
    }
  }
  return 1;
}
