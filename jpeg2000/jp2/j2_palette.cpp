/*
 * Turns a palette box into tables of 32-bit entries and hands them out as 13-bit fixed-point
 * values. `read` takes the counts and depths, has `read_entries` unpack the interleaved values and
 * then closes the box; `finalize`, a separate call, checks the finished record against the same
 * limits. Both raise an error on bad data instead of answering a failure. `jp2_palette` copies
 * nothing: it looks at the record through a pointer, so the record must outlive it.
 */
#include "jpeg2000/jp2/j2_palette.h"

#include <algorithm>
#include <cstdlib>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

namespace {

constexpr int kMaxEntries = 1024;
constexpr int kMaxStoredDepth = 32;

// A value of `depth` bits, left-justified in 32 bits and centred on zero.
int32_t stored_entry(uint64_t value, int depth) {
  const int magnitude = std::abs(depth);
  // The shift also drops padding bits above the depth; beyond 32 bits the lowest bits are lost.
  uint32_t word =
      magnitude <= 32 ? uint32_t(value << (32 - magnitude)) : uint32_t(value >> (magnitude - 32));
  // Adding half the range centres an unsigned value: 8-bit 0 becomes 0x80000000, the lowest
  // int32_t, and 255 becomes 0x7F000000. Signed values already lie around zero.
  if (depth > 0) word += 0x80000000u;
  return int32_t(word);
}

}  // namespace

void j2_palette::read(jp2_input_box& box) {
  if (num_luts != 0) {
    report_jp2_error(
        "Attempting to read a JP2 palette box (pclr) into a `jp2_palette' object which has "
        "already been initialized.");
  }
  presence = 1;
  int entry_count = 0;
  uint8_t lut_count = 0;
  if (!read_u16(box, entry_count) || !read_u8(box, lut_count) || entry_count == 0 ||
      entry_count > kMaxEntries || lut_count == 0) {
    report_jp2_error(
        "Malformed palette (pclr) box found in JP2-family data source.  Insufficient or illegal "
        "fields encountered.");
  }
  num_entries = entry_count;
  num_luts = lut_count;
  bit_depths.grow(num_luts);
  for (int t = 0; t < num_luts; ++t) {
    uint8_t depth = 0;
    if (!read_u8(box, depth)) {
      report_jp2_error(
          "Malformed palette (pclr) box found in JP2-family data source.  The box contains "
          "insufficient bit-depth specifiers.");
    }
    if ((depth & 0x7F) > 37) {
      report_jp2_error(
          "Malformed palette (pclr) box found in JP2-family data. source.  The box contains an "
          "illegal bit-depth specifier.  Bit depths may not exceed 38 bits per sample.");
    }
    bit_depths[t] = bit_depth_from_byte(depth);
  }
  // Must come before the clamp below, because the depth in the box decides how many bytes a value
  // takes: 38 bits take 5 bytes, while a depth clamped to 32 would make it 4.
  read_entries(box);
  for (int t = 0; t < num_luts; ++t) {
    bit_depths[t] = std::clamp(bit_depths[t], -kMaxStoredDepth, kMaxStoredDepth);
  }
  if (!box.close()) {
    report_jp2_error(
        "Malformed palette (pclr) box encountered in JP2-family data source.  Box appears to be "
        "too long.");
  }
}

void j2_palette::read_entries(jp2_input_box& box) {
  // One read per palette entry: the values of every table, big-endian.
  int row_bytes = 0;
  for (int t = 0; t < num_luts; ++t) row_bytes += (std::abs(bit_depths[t]) + 7) / 8;
  jp2_array<uint8_t> row;
  row.grow(row_bytes);
  entries.grow(int64_t(num_luts) * num_entries);
  for (int e = 0; e < num_entries; ++e) {
    if (box.read(row.data(), row_bytes) < row_bytes) {
      report_jp2_error(
          "Malformed palette (pclr) box found in JP2-family data source.  The box contains "
          "insufficient palette entries.");
    }
    const uint8_t* byte = row.data();
    for (int t = 0; t < num_luts; ++t) {
      const int depth = bit_depths[t];
      uint64_t value = 0;
      for (int b = (std::abs(depth) + 7) / 8; b > 0; --b) value = value << 8 | *byte++;
      // The box runs entry by entry, the store table by table: with 256 entries per table, entry 3
      // of table 1 goes to 1 × 256 + 3 = 259.
      entries[t * num_entries + e] = stored_entry(value, depth);
    }
  }
}

void j2_palette::finalize() {
  // No palette at all is acceptable, so there is nothing to check.
  if (num_luts == 0) return;
  bool valid = num_luts <= 255 && num_entries >= 1 && num_entries <= kMaxEntries;
  for (int t = 0; valid && t < num_luts; ++t) {
    valid = bit_depths[t] != 0 && std::abs(bit_depths[t]) <= kMaxStoredDepth;
  }
  if (!valid) {
    report_jp2_error(
        "Incomplete or invalid information provided when initializing a `jp2_palette' object.");
  }
}

int jp2_palette::get_bit_depth(int lut) const { return std::abs(state_->bit_depths[lut]); }

void jp2_palette::get_lut(int lut, int16_t* values) const {
  const int32_t* entries = state_->entries.data() + lut * state_->num_entries;
  for (int e = 0; e < state_->num_entries; ++e) {
    // Rounded in 64 bits: the top of an unsigned table would wrap in 32.
    const int64_t rounded = (int64_t(entries[e]) + 0x40000) >> 19;
    // The added 0x40000 is half of 2^19 and rounds to nearest. 0x7FFFFFFF would give 4096, hence
    // the cap; the lowest entry gives exactly -4096.
    values[e] = int16_t(std::min<int64_t>(rounded, 4095));
  }
}
