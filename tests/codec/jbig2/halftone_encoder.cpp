/*
 * Writes the data of JBIG2 pattern dictionary and halftone region segments. A dictionary is one
 * wide bitmap with the patterns side by side; a region is a grid of pattern numbers, coded as bit
 * planes from the top bit down. HalftoneCell turns a grid cell into a pixel position, which the
 * region writer uses to mark cells that fall outside.
 */
#include "tests/codec/jbig2/halftone_encoder.h"

#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/test_encoder.h"

namespace kqtest {

ByteVector PatternDictionaryData(const std::vector<TestBitmap>& patterns, int gb_template,
                                 bool mmr) {
  // There must be at least one pattern, all must have the first one's size, and each side has to
  // fit in a byte.
  const int width = patterns[0].width, height = patterns[0].height;
  TestBitmap collective(width * int(patterns.size()), height);
  for (size_t g = 0; g < patterns.size(); g++) {
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) collective.Set(int(g) * width + x, y, patterns[g].Get(x, y));
  }
  ByteVector data = {uint8_t((mmr ? 1 : 0) | gb_template << 1), uint8_t(width), uint8_t(height)};
  PutU32(&data, uint32_t(patterns.size() - 1));
  ByteVector coded;
  if (mmr) {
    coded = EncodeMmr(collective);
  } else {
    GenericOptions options = NominalGeneric(gb_template);
    // Points the adaptive pixel at the same spot in the pattern to the left.
    options.at[0] = -width;
    options.at[1] = 0;
    coded = EncodeGeneric(collective, options);
  }
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

void HalftoneCell(const HalftoneGrid& grid, uint32_t mg, uint32_t ng, int64_t* x, int64_t* y) {
  // Positions are in 1/256 pixel and rounded down, below zero too: -1 gives -(256 / 256) = -1,
  // where plain division would give 0.
  const int64_t gx = grid.x + int64_t{mg} * grid.vector_y + int64_t{ng} * grid.vector_x;
  const int64_t gy = grid.y + int64_t{mg} * grid.vector_x - int64_t{ng} * grid.vector_y;
  *x = gx >= 0 ? gx / 256 : -((-gx + 255) / 256);
  *y = gy >= 0 ? gy / 256 : -((-gy + 255) / 256);
}

ByteVector HalftoneRegionData(const ByteVector& region_info, uint32_t region_width,
                              uint32_t region_height, const HalftoneGrid& grid,
                              uint32_t pattern_count, int pattern_width, int pattern_height,
                              const HalftoneOptions& options) {
  // 16 patterns need 4 planes and 17 need 5; a single pattern still gets one.
  int planes = 1;
  while ((uint64_t{1} << planes) < pattern_count) planes++;
  TestBitmap skip(int(grid.width), int(grid.height));
  for (uint32_t mg = 0; mg < grid.height; mg++) {
    for (uint32_t ng = 0; ng < grid.width; ng++) {
      int64_t x = 0, y = 0;
      HalftoneCell(grid, mg, ng, &x, &y);
      // A cell is outside when none of its pixels can show: a pattern 8 wide is out at x = -8 but
      // not at -7.
      const bool outside = x + pattern_width <= 0 || x >= int64_t{region_width} ||
                           y + pattern_height <= 0 || y >= int64_t{region_height};
      skip.Set(int(ng), int(mg), options.enable_skip && outside ? 1 : 0);
    }
  }
  GenericOptions generic = NominalGeneric(options.gb_template);
  generic.at[0] = options.gb_template <= 1 ? 3 : 2;
  generic.at[1] = -1;
  generic.skip = options.enable_skip ? &skip : nullptr;
  // One coder serves all planes, so its contexts carry over from plane to plane, and it is
  // finished once after the last.
  MqEncoder mq(GenericContextCount(options.gb_template));
  ByteVector coded;
  for (int j = planes - 1; j >= 0; j--) {
    // Gray code: each plane after the first holds its bit XOR the one above.
    TestBitmap plane(int(grid.width), int(grid.height));
    for (uint32_t i = 0; i < grid.values.size(); i++) {
      const uint32_t value = grid.values[i];
      // Value 6, binary 110, goes out as 1, 0, 1.
      const int bit = int((value >> j) & 1) ^ (j + 1 < planes ? int((value >> (j + 1)) & 1) : 0);
      plane.pixels[i] = uint8_t(bit);
    }
    if (options.mmr) {
      const ByteVector part = EncodeMmr(plane);
      coded.insert(coded.end(), part.begin(), part.end());
    } else {
      EncodeGenericRegion(&mq, plane, generic);
    }
  }
  if (!options.mmr) coded = mq.Finish(true);
  ByteVector data = region_info;
  // Template 1 with skip and operator 2 gives 2 + 8 + 32 = 42.
  data.push_back(uint8_t((options.mmr ? 1 : 0) | options.gb_template << 1 |
                         (options.enable_skip ? 8 : 0) | options.combination_operator << 4 |
                         options.default_pixel << 7));
  PutU32(&data, grid.width);
  PutU32(&data, grid.height);
  // Negative offsets go out in two's complement: -256 becomes 0xFFFFFF00.
  PutU32(&data, uint32_t(grid.x));
  PutU32(&data, uint32_t(grid.y));
  PutU16(&data, grid.vector_x);
  PutU16(&data, grid.vector_y);
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

}  // namespace kqtest
