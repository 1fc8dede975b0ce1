/*
 * Builds GIF bytes from a description without checking it, so that a test can state sizes,
 * positions and code streams that contradict each other. GifLzwEncode turns indices into codes
 * with widths, PackGifCodes turns those into bytes, and WriteGif wraps the bytes in sub-blocks
 * between header and trailer. A test can enter at any of the three stages.
 */
#include "tests/codec/gif_test_writer.h"

#include <map>

namespace kqtest {

namespace {

void Put16(Bytes& out, uint32_t value) { out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8)}); }

}  // namespace

Bytes WriteGif(const GifSpec& spec) {
  Bytes out(spec.signature.begin(), spec.signature.end());
  Put16(out, spec.width);
  Put16(out, spec.height);
  // The top bit announces a global palette and the low three bits hold its size less one: two
  // bits, or four entries, give 0x81.
  out.push_back(spec.palette_bits ? uint8_t(0x80 | (spec.palette_bits - 1)) : 0);
  out.insert(out.end(), {0, 0});
  for (int i = 0; spec.palette_bits && i < 1 << spec.palette_bits; i++) {
    out.insert(out.end(), {uint8_t(i * 40), uint8_t(i * 20), uint8_t(255 - i)});
  }
  for (const GifFrameSpec& frame : spec.frames) {
    out.insert(out.end(), frame.preceding.begin(), frame.preceding.end());
    out.push_back(0x2C);
    Put16(out, frame.left);
    Put16(out, frame.top);
    Put16(out, frame.width);
    Put16(out, frame.height);
    out.push_back(frame.interlaced ? 0x40 : 0);
    out.push_back(frame.code_size);
    // 600 bytes become sub-blocks of 255, 255 and 90. Empty data writes none, only the terminating
    // zero.
    for (size_t at = 0; at < frame.data.size(); at += 255) {
      const size_t size = std::min<size_t>(255, frame.data.size() - at);
      out.push_back(uint8_t(size));
      out.insert(out.end(), frame.data.begin() + long(at), frame.data.begin() + long(at + size));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

Bytes PackGifCodes(const std::vector<std::pair<uint32_t, uint32_t>>& codes_and_widths) {
  Bytes out;
  uint64_t bits = 0;
  uint32_t count = 0;
  // The codes 4, 1 and 5, three bits each, add up to 4 + 8 + 320 = 332, which leaves as 0x4C and
  // then 0x01, the last byte filled up with zero bits.
  for (const auto& [code, width] : codes_and_widths) {
    bits |= uint64_t{code} << count;
    count += width;
    while (count >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count) out.push_back(uint8_t(bits));
  return out;
}

Bytes GifLzwEncode(const Bytes& indices, uint32_t root_size) {
  const uint32_t clear = 1u << root_size;
  uint32_t size = root_size + 1;
  uint32_t next = clear + 2;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  std::vector<std::pair<uint32_t, uint32_t>> codes = {{clear, size}};
  uint32_t current = indices.empty() ? 0 : indices[0];
  for (size_t i = 1; i < indices.size(); i++) {
    // Six pixels of value 1 with two-bit roots give the codes 4, 1, 6, 7, 5: entry 6 stands for
    // two pixels and entry 7 for three.
    const auto found = table.find({current, indices[i]});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    codes.push_back({current, size});
    if (next < 4096) {
      table[{current, indices[i]}] = next++;
      // The decoder defines each entry one code later, hence "beyond".
      if (next > 1u << size && size < 12) size++;
    }
    current = indices[i];
  }
  if (!indices.empty()) codes.push_back({current, size});
  codes.push_back({clear + 1, size});
  return PackGifCodes(codes);
}

Bytes IndexRamp(size_t width, size_t height, uint32_t colours) {
  Bytes pixels;
  for (size_t row = 0; row < height; row++) {
    for (size_t i = 0; i < width; i++) pixels.push_back(uint8_t((row + i) % colours));
  }
  return pixels;
}

}  // namespace kqtest
