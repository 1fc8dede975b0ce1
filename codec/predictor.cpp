/*
 * Undoes PNG and TIFF prediction, in which bytes or samples are stored as differences from their
 * neighbours. MakePredictorLayout checks the parameters and works out the sizes that the other
 * functions rely on without checking again. The row functions work in place from left to right,
 * because each value needs its already decoded left neighbour. For kNone the sizes stay 0, so the
 * undo functions must not be called with such a layout; UndoTiffPredictor divides by row_bytes.
 */
#include "codec/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
#include "base/codec_limits.h"

namespace {

PredictorKind KindOf(int predictor) {
  if (predictor == 2) return PredictorKind::kTiff;
  // Values from 10 up need no telling apart, since each row's tag byte names its own filter.
  if (predictor >= 10) return PredictorKind::kPng;
  return PredictorKind::kNone;
}

// Picks the neighbour nearest to left + above - upper_left. For 10, 20 and 12 the estimate is 18,
// the distances are 8, 2 and 6, and above wins. The order on ties (left, above, upper left) is
// part of the PNG format and must stay.
uint8_t Paeth(int left, int above, int upper_left) {
  const int estimate = left + above - upper_left;
  const int to_left = std::abs(estimate - left);
  const int to_above = std::abs(estimate - above);
  const int to_upper_left = std::abs(estimate - upper_left);
  if (to_left <= to_above && to_left <= to_upper_left) return uint8_t(left);
  if (to_above <= to_upper_left) return uint8_t(above);
  return uint8_t(upper_left);
}

// Sub-byte samples, most significant bits first.
class PackedSamples {
 public:
  PackedSamples(uint8_t* row, uint32_t bits) : row_(row), bits_(bits), mask_((1u << bits) - 1) {}

  uint32_t Get(uint64_t index) const {
    const uint64_t bit = index * bits_;
    return (row_[bit / 8] >> Shift(bit)) & mask_;
  }
  void Set(uint64_t index, uint32_t value) {
    const uint64_t bit = index * bits_;
    uint8_t& byte = row_[bit / 8];
    // Masking the value wraps sums to the sample size: with 2 bits, 3 + 2 = 5 is stored as 1.
    byte = uint8_t((byte & ~(mask_ << Shift(bit))) | (value & mask_) << Shift(bit));
  }

 private:
  // Distance of the sample from the low end of its byte. With 4 bits, index 3 starts at bit 12, so
  // the shift is 8 - 4 - 4 = 0, the low half of byte 1. Depths of 1, 2 and 4 divide 8, so no
  // sample crosses a byte.
  uint32_t Shift(uint64_t bit) const { return 8 - bits_ - uint32_t(bit % 8); }

  uint8_t* row_;
  uint32_t bits_;
  uint32_t mask_;
};

}  // namespace

bool IsSupportedComponentDepth(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

bool MakePredictorLayout(int predictor, int colors, int bits_per_component, int columns,
                         PredictorLayout* layout) {
  *layout = PredictorLayout{};
  layout->kind = KindOf(predictor);
  if (layout->kind == PredictorKind::kNone) return true;
  uint64_t row_bytes = 0;
  // The signed values are tested before they are cast to unsigned, and the row size is compared in
  // 64 bits before it is narrowed below.
  if (colors < 1 || columns < 1 || !IsSupportedComponentDepth(bits_per_component) ||
      !PackedRowBytes(uint64_t(columns), uint64_t(colors), uint64_t(bits_per_component),
                      &row_bytes) ||
      row_bytes + 1 > kMaxCodecBufferSize) {
    return false;
  }
  layout->colors = uint32_t(colors);
  layout->bits_per_component = uint32_t(bits_per_component);
  layout->columns = uint32_t(columns);
  layout->row_bytes = uint32_t(row_bytes);
  // Rounded up to whole bytes, as PNG filters work on bytes: 3 colours of 4 bits are 12 bits, so 2
  // bytes.
  layout->pixel_bytes = uint32_t((uint64_t(colors) * uint64_t(bits_per_component) + 7) / 8);
  return true;
}

void UnfilterPngRow(uint8_t tag, uint8_t* row, const uint8_t* above,
                    const PredictorLayout& layout) {
  const uint32_t size = layout.row_bytes;
  const uint32_t step = std::min(layout.pixel_bytes, size);
  switch (tag) {
    case 1:  // Sub
      // Byte sums wrap modulo 256 as the filters require: 200 + 100 gives 44.
      for (uint32_t i = step; i < size; i++) row[i] += row[i - step];
      break;
    case 2:  // Up
      if (above) {
        for (uint32_t i = 0; i < size; i++) row[i] += above[i];
      }
      break;
    case 3:  // Average
      if (above) {
        for (uint32_t i = 0; i < step; i++) row[i] += above[i] / 2;
        // The two neighbours are added as int, so their average keeps the carry: (200 + 100) / 2
        // is 150.
        for (uint32_t i = step; i < size; i++) row[i] += (row[i - step] + above[i]) / 2;
      } else {
        for (uint32_t i = step; i < size; i++) row[i] += row[i - step] / 2;
      }
      break;
    case 4:  // Paeth; with nothing above it picks the left byte, as Sub does
      if (above) {
        // The first pixel has nothing to its left, so this comes out as above[i].
        for (uint32_t i = 0; i < step; i++) row[i] += Paeth(0, above[i], 0);
        for (uint32_t i = step; i < size; i++) {
          row[i] += Paeth(row[i - step], above[i], above[i - step]);
        }
      } else {
        for (uint32_t i = step; i < size; i++) row[i] += row[i - step];
      }
      break;
    default:  // 0 None, and unknown tags: the bytes stand as they are
      break;
  }
}

void UndoTiffPredictorRow(uint8_t* row, const PredictorLayout& layout) {
  const uint32_t colors = layout.colors;
  switch (layout.bits_per_component) {
    case 8:
      for (uint32_t i = colors; i < layout.row_bytes; i++) row[i] += row[i - colors];
      break;
    case 16:
      // Samples are big-endian and added as whole numbers so that the carry reaches the high byte:
      // 0x00FF + 0x0001 gives 0x0100.
      for (uint32_t i = 2 * colors; i + 1 < layout.row_bytes; i += 2) {
        const uint32_t value =
            (row[i] << 8 | row[i + 1]) + (row[i - 2 * colors] << 8 | row[i - 2 * colors + 1]);
        row[i] = uint8_t(value >> 8);
        row[i + 1] = uint8_t(value);
      }
      break;
    default: {  // 1, 2 or 4 bits: each sample adds the one a pixel before it
      PackedSamples samples(row, layout.bits_per_component);
      // Counts real samples only, leaving the padding bits at the end of the row untouched.
      const uint64_t count = uint64_t(layout.columns) * colors;
      for (uint64_t i = colors; i < count; i++)
        samples.Set(i, samples.Get(i) + samples.Get(i - colors));
      break;
    }
  }
}

bool UndoPngPredictor(uint8_t** buffer, uint32_t* size, const PredictorLayout& layout) {
  const uint64_t encoded_row = uint64_t(layout.row_bytes) + 1;
  // With row_bytes 4 an encoded row takes 5 bytes. A size of 14 gives 15 / 5 = 3 rows, the last
  // one a byte short; 13 gives 2 rows and the 3 bytes left over are dropped.
  const uint64_t rows = (uint64_t(*size) + 1) / encoded_row;
  const uint64_t decoded_size = rows * layout.row_bytes;
  auto* decoded = static_cast<uint8_t*>(MemAlloc(decoded_size));
  if (!decoded) {
    MemFree(*buffer);
    *buffer = nullptr;
    *size = 0;
    return false;
  }
  const uint8_t* encoded = *buffer;
  for (uint64_t r = 0; r < rows; r++) {
    const uint8_t* source = encoded + r * encoded_row;
    const uint64_t available = std::min<uint64_t>(encoded_row, *size - r * encoded_row);
    uint8_t* row = decoded + r * layout.row_bytes;
    std::memcpy(row, source + 1, available - 1);
    // Fills the missing byte before the filter runs, and writes nothing for a full row.
    std::memset(row + available - 1, 0, encoded_row - available);
    // The row above is read from the output, where it is already decoded, so rows must go from top
    // to bottom.
    UnfilterPngRow(source[0], row, r > 0 ? row - layout.row_bytes : nullptr, layout);
  }
  MemFree(*buffer);
  *buffer = decoded;
  *size = uint32_t(decoded_size);
  return true;
}

void UndoTiffPredictor(uint8_t* buffer, uint32_t size, const PredictorLayout& layout) {
  // Bytes after the last whole row stay as they are: size 10 with rows of 4 leaves 2.
  const uint32_t rows = size / layout.row_bytes;
  for (uint32_t r = 0; r < rows; r++)
    UndoTiffPredictorRow(buffer + uint64_t(r) * layout.row_bytes, layout);
}
