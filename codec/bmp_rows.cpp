// The pixel rows of a bitmap: stored rows converted to delivered rows, and
// the RLE8 and RLE4 codes.
#include <cstring>

#include "codec/bmp_decoder.h"
#include "platform/core/byte_order.h"

namespace {

constexpr char kCorrupt[] = "The Bmp File Is Corrupt";

// The channel of `value` under `channel`, scaled to 8 bits by the mask's
// width (5 bits v give v << 3, as 16-bit bitmaps expect).
uint8_t ChannelValue(uint32_t value, const BmpDecoder::ChannelMask& channel) {
  if (!channel.mask) return 0;
  const uint32_t bits = (value & channel.mask) >> channel.shift;
  return uint8_t(channel.width >= 8 ? bits >> (channel.width - 8) : bits << (8 - channel.width));
}

// B, G, R of a pixel value under red, green and blue masks.
void PutMaskedPixel(uint32_t value, const BmpDecoder::ChannelMask (&masks)[3], uint8_t* pixel) {
  pixel[0] = ChannelValue(value, masks[2]);
  pixel[1] = ChannelValue(value, masks[1]);
  pixel[2] = ChannelValue(value, masks[0]);
}

}  // namespace

int BmpDecoder::LoadUncompressedRows() {
  while (row_counter_ < height_) {
    const uint8_t* stored = input_.Take(src_row_bytes_);
    if (!stored) return 2;
    EnsureRow();
    ConvertRow(stored);
    DeliverRow();
    input_.Commit();
  }
  state_ = State::kDone;
  return 1;
}

void BmpDecoder::ConvertRow(const uint8_t* stored) {
  const uint32_t width = uint32_t(width_);
  switch (bpp_) {
    case 1:
      for (uint32_t x = 0; x < width; x++) row_[x] = (stored[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case 4:
      for (uint32_t x = 0; x < width; x++) {
        row_[x] = x & 1 ? stored[x >> 1] & 0x0F : stored[x >> 1] >> 4;
      }
      break;
    case 16:
      for (uint32_t x = 0; x < width; x++) {
        PutMaskedPixel(LoadLittleEndian16(stored + 2 * x), masks_, row_ + 3 * x);
      }
      break;
    case 32:
      if (!masks_as_stored_) {
        for (uint32_t x = 0; x < width; x++) {
          PutMaskedPixel(LoadLittleEndian32(stored + 4 * x), masks_, row_ + 4 * x);
          row_[4 * x + 3] = 0;
        }
        break;
      }
      [[fallthrough]];
    default:  // 8 and 24 bits, and 32 bits as stored
      std::memcpy(row_, stored, src_row_bytes_);
  }
}

// One step per stretch of codes up to the end of a line or a delta, so that a
// step started again rewrites the same pixels at the same columns.
int BmpDecoder::LoadRleRows() {
  auto wait_for_input = [this] {
    input_.Restart();
    column_ = committed_column_;
    return 2;
  };
  for (;;) {
    const uint8_t* code = input_.Take(2);
    if (!code) return wait_for_input();
    EnsureRow();
    if (code[0] > 0) {
      WriteRun(code + 1, code[0], true);
      continue;
    }
    const uint32_t count = code[1];
    if (count == 0) {  // end of line
      if (row_counter_ >= height_) FailWith(kCorrupt);
      DeliverRow();
      ClearRow();
      column_ = 0;
    } else if (count == 1) {  // end of bitmap: rows not reached stay undelivered
      if (row_counter_ < height_) DeliverRow();
      input_.Commit();
      state_ = State::kDone;
      return 1;
    } else if (count == 2) {
      const uint8_t* delta = input_.Take(2);
      if (!delta) return wait_for_input();
      ApplyDelta(delta[0], delta[1]);
    } else {
      const uint32_t stored = compression_ == kRle8 ? count : (count + 1) / 2;
      const uint8_t* values = input_.Take((stored + 1) & ~1u);
      if (!values) return wait_for_input();
      WriteRun(values, count, false);
      continue;
    }
    input_.Commit();
    committed_column_ = column_;
  }
}

void BmpDecoder::WriteRun(const uint8_t* values, uint32_t count, bool encoded) {
  if (compression_ == kRle8) {
    if (column_ > src_row_bytes_ || count > src_row_bytes_ - column_) FailWith(kCorrupt);
    if (encoded) {
      std::memset(row_ + column_, values[0], count);
    } else {
      std::memcpy(row_ + column_, values, count);
    }
    column_ += count;
    if (column_ > dirty_) dirty_ = column_;
    return;
  }
  // RLE4: a pixel a byte. A run past the end of the row is cut there as long
  // as its stored bytes still lie within the stored row.
  const uint32_t room = row_bytes_ - column_;
  if (count > room) {
    if ((count + 1) / 2 + column_ / 2 > src_row_bytes_) FailWith(kCorrupt);
    count = room;
  }
  uint8_t* pixels = row_ + column_;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t byte = encoded ? values[0] : values[i >> 1];
    pixels[i] = i & 1 ? byte & 0x0F : byte >> 4;
  }
  column_ += count;
  if (column_ > dirty_) dirty_ = column_;
}

// Moves right by dx and down by dy. The current row goes out as decoded; the
// rows passed over go out blank.
void BmpDecoder::ApplyDelta(uint32_t dx, uint32_t dy) {
  const uint64_t column = uint64_t{column_} + dx;
  const int64_t target = int64_t{row_counter_} + dy;
  if (column >= row_bytes_ || target >= height_) {
    FailWith("The Bmp File Is Corrupt Or Not Supported");
  }
  column_ = uint32_t(column);
  if (dy == 0) return;
  DeliverRow();
  ClearRow();
  while (row_counter_ < target) DeliverRow();
}
