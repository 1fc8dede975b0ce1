/*
 * Serialises a BmpSpec in little-endian order: a 14-byte file header, the info header, masks,
 * palette and pixel data. WriteBmp copies the fields without checking that they agree, so a test
 * can describe an inconsistent file. StoreRows builds data suitable for spec.pixels, using
 * StoreRow to pack and pad each row.
 */
#include "tests/codec/bmp_test_writer.h"

namespace kqtest {

namespace {

void Put16(Bytes& out, uint32_t value) { out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8)}); }

void Put32(Bytes& out, uint32_t value) {
  out.insert(out.end(),
             {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

Bytes StoreRow(const std::vector<uint32_t>& pixels, uint16_t bpp) {
  Bytes row;
  if (bpp < 8) {
    uint32_t bits = 0;
    int count = 0;
    for (uint32_t pixel : pixels) {
      // The first pixel ends in the highest bits: at 4 bits, pixels 1 and 2 give 0x12. Values must
      // fit in bpp bits, or they spill into their neighbours.
      bits = bits << bpp | pixel;
      count += bpp;
      if (count == 8) {
        row.push_back(uint8_t(bits));
        bits = 0;
        count = 0;
      }
    }
    // Left-aligns a partial byte: 1-bit pixels 1, 0, 1 become 0xA0.
    if (count) row.push_back(uint8_t(bits << (8 - count)));
  } else {
    for (uint32_t pixel : pixels) {
      for (int shift = 0; shift < bpp; shift += 8) row.push_back(uint8_t(pixel >> shift));
    }
  }
  // Pads with zeros: 5 bytes become 8, while 8 stay 8.
  row.resize((row.size() + 3) / 4 * 4);
  return row;
}

}  // namespace

Bytes WriteBmp(const BmpSpec& spec) {
  const bool core = spec.header_size == 12;
  const uint32_t entry_size = core ? 3 : 4;
  // A 40-byte header with two palette entries and no masks gives 14 + 40 + 8 = 62.
  const uint32_t data_offset = 14 + spec.header_size + uint32_t(spec.masks.size()) * 4 +
                               uint32_t(spec.palette.size()) * entry_size;
  Bytes out = {'B', 'M'};
  Put32(out, data_offset + uint32_t(spec.pixels.size()));
  Put32(out, 0);
  Put32(out, data_offset);
  Put32(out, spec.header_size);
  if (core) {
    Put16(out, uint32_t(spec.width));
    Put16(out, uint32_t(spec.height));
    Put16(out, spec.planes);
    Put16(out, spec.bpp);
  } else {
    Put32(out, uint32_t(spec.width));
    Put32(out, uint32_t(spec.height));
    Put16(out, spec.planes);
    Put16(out, spec.bpp);
    Put32(out, spec.compression);
    Put32(out, uint32_t(spec.pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, spec.colors_used);
    Put32(out, 0);
    // A 124-byte header grows the output from 54 to 138 bytes, keeping data_offset correct.
    out.resize(14 + spec.header_size);  // later header fields stay zero
  }
  for (uint32_t mask : spec.masks) Put32(out, mask);
  for (uint32_t entry : spec.palette) {
    out.insert(out.end(), {uint8_t(entry), uint8_t(entry >> 8), uint8_t(entry >> 16)});
    if (!core) out.push_back(0);
  }
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  return out;
}

Bytes StoreRows(const PixelRows& rows, uint16_t bpp, bool top_down) {
  Bytes out;
  for (size_t i = 0; i < rows.size(); i++) {
    const Bytes row = StoreRow(rows[top_down ? i : rows.size() - 1 - i], bpp);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace kqtest
