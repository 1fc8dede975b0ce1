// Pattern dictionaries and halftone regions for the tests (ITU-T T.88 6.6,
// 6.7, 7.4.4, 7.4.5, C.5), arithmetic or MMR, from the standard alone.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/jbig2/segment_writer.h"
#include "tests/codec/jbig2/test_bitmap.h"

namespace kqtest {

// Patterns all of one size, at least one.
ByteVector PatternDictionaryData(const std::vector<TestBitmap>& patterns, int gb_template,
                                 bool mmr);

struct HalftoneGrid {
  uint32_t width = 0;  // HGW
  uint32_t height = 0;  // HGH
  int32_t x = 0;
  int32_t y = 0;
  uint16_t vector_x = 256;  // HRX
  uint16_t vector_y = 0;    // HRY
  // Grey value of each cell, row by row.
  std::vector<uint32_t> values;
};

struct HalftoneOptions {
  bool mmr = false;
  int gb_template = 0;
  bool enable_skip = false;
  int combination_operator = 0;
  int default_pixel = 0;
};

// The cell's pattern position (T.88 6.6.5.2).
void HalftoneCell(const HalftoneGrid& grid, uint32_t mg, uint32_t ng, int64_t* x, int64_t* y);

// The data part of a halftone region with `pattern_count` patterns of the
// given size; with skipping, skipped cells must hold grey value 0.
ByteVector HalftoneRegionData(const ByteVector& region_info, uint32_t region_width,
                              uint32_t region_height, const HalftoneGrid& grid,
                              uint32_t pattern_count, int pattern_width, int pattern_height,
                              const HalftoneOptions& options);

}  // namespace kqtest
