#include "codec/fax_lines.h"

#include <algorithm>
#include <cstring>

#include "codec/fax_run_codes.h"

namespace {

int PixelAt(const uint8_t* line, int32_t position) {
  return line[position >> 3] >> (7 - (position & 7)) & 1;
}

}  // namespace

int32_t FaxFindChangingElement(const uint8_t* line, int32_t width, int32_t start, int value) {
  start = std::max(start, 0);
  if (start >= width) return width;
  // After the flip the bits sought are the 1 bits.
  const uint8_t flip = value ? 0x00 : 0xFF;
  const int64_t end_byte = (int64_t{width} + 7) / 8;
  int64_t index = start / 8;
  uint8_t byte = uint8_t((line[index] ^ flip) & (0xFF >> (start % 8)));
  while (byte == 0) {
    index++;
    // Whole words of the other value first, then the byte that ends them.
    const uint64_t other = value ? 0 : ~uint64_t{0};
    for (uint64_t word; index + 8 <= end_byte; index += 8) {
      std::memcpy(&word, line + index, 8);
      if (word != other) break;
    }
    if (index >= end_byte) return width;
    byte = line[index] ^ flip;
  }
  return int32_t(std::min<int64_t>(width, index * 8 + kFaxFirstSetBit[byte]));
}

void FaxFillRun(uint8_t* line, int32_t width, int32_t start, int32_t end) {
  start = std::max(start, 0);
  end = std::min(end, width);
  if (start >= end) return;
  const int32_t first = start / 8;
  const int32_t last = (end - 1) / 8;
  const uint8_t first_mask = uint8_t(0xFF >> (start % 8));
  const uint8_t last_mask = uint8_t(0xFF << (7 - (end - 1) % 8));
  if (first == last) {
    line[first] &= uint8_t(~(first_mask & last_mask));
    return;
  }
  line[first] &= uint8_t(~first_mask);
  std::memset(line + first + 1, 0, size_t(last - first - 1));
  line[last] &= uint8_t(~last_mask);
}

int32_t FaxLineSearch::Find(int32_t start, int value) {
  if (searched_from_[value] <= start && start <= found_[value]) return found_[value];
  searched_from_[value] = start;
  found_[value] = FaxFindChangingElement(line_, width_, start, value);
  return found_[value];
}

FaxReferenceLine::FaxReferenceLine(const uint8_t* line, int32_t width)
    : line_(line), width_(width), search_(line, width) {}

void FaxReferenceLine::FindB1B2(int32_t a0, bool white, int32_t* b1, int32_t* b2) {
  if (!line_ || a0 >= width_) {
    *b1 = *b2 = width_;
    return;
  }
  const int colour = white ? 1 : 0;
  const int colour_at_a0 = a0 < 0 ? 1 : PixelAt(line_, a0);
  // The first change after a0 goes away from the colour at a0. When that
  // makes it a change to our own colour, b1 is the change after it.
  int32_t first = search_.Find(a0 + 1, 1 - colour_at_a0);
  if (colour_at_a0 != colour) first = search_.Find(first, 1 - colour);
  *b1 = first;
  *b2 = search_.Find(first, colour);
}
