// The row routines: the writers' rounding, clamping and widening, expansion
// by replication and interpolation, palette indices and empty lines.
#include "jpeg2000/render/sample_transfer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/jpeg2000/coding/line_set.h"

namespace kqtest {
namespace {

template <typename T>
std::vector<T> Take(const T* samples, int count, int gap = 1) {
  std::vector<T> out;
  for (int i = 0; i < count; ++i) out.push_back(samples[i * gap]);
  return out;
}

// One sample through the 8-bit or 16-bit writer, from a row of 16-bit or
// 32-bit samples; the value as the container holds it.
int WriteOne(bool sixteen_bit_row, bool sixteen_bit_writer, int precision, int row_bits,
             bool is_signed, int32_t sample) {
  LineSet row(1, 2, false, sixteen_bit_row);
  if (sixteen_bit_row) {
    row[0].words16()[0] = int16_t(sample);
  } else {
    row[0].words32()[0] = sample;
  }
  if (sixteen_bit_writer) {
    uint16_t out = 0;
    write_row_16(row[0], 1, 1, &out, precision, row_bits, is_signed);
    return out;
  }
  uint8_t out = 0;
  write_row_8(row[0], 1, 1, &out, precision, row_bits, is_signed);
  return out;
}

struct WriteCase {
  bool sixteen_bit_row;
  bool sixteen_bit_writer;
  int precision;
  bool is_signed;
  int32_t sample;
  int expected;  // as the container holds it
};

TEST(J2kTransfer, WritersRoundAndClamp) {
  const WriteCase cases[] = {
      // 8-bit unsigned from 16-bit rows: the module's case.
      {true, false, 8, false, -4096, 0},
      {true, false, 8, false, 4095, 255},
      {true, false, 8, false, 4096, 255},
      {true, false, 8, false, 0, 128},
      {true, false, 8, false, 15, 128},
      {true, false, 8, false, 16, 129},
      {true, false, 8, false, -9000, 0},
      // Signed at 8 bits.
      {true, false, 8, true, 0, 0},
      {true, false, 8, true, -4096, uint8_t(-128)},
      {true, false, 8, true, 4095, 127},
      // The 16-bit writer above the row's 13 fraction bits shifts up.
      {true, true, 16, false, -4096, 0},
      {true, true, 16, false, 0, 32768},
      {true, true, 16, false, 4095, 65528},
      {true, true, 16, false, 4096, 65535},
      {true, true, 14, false, 4095, 16382},
      // 32-bit rows at 12 bits into 16-bit samples.
      {false, true, 12, false, 0, 2048},
      {false, true, 12, false, 1 << 28, 4095},
      {false, true, 12, false, -(1 << 28), 0},
      {false, true, 12, false, (1 << 16) + 1, 2049},
  };
  for (const WriteCase& test : cases) {
    const int written = WriteOne(test.sixteen_bit_row, test.sixteen_bit_writer, test.precision, 0,
                                 test.is_signed, test.sample);
    EXPECT_EQ(written, test.expected) << "sample " << test.sample << " at " << test.precision
                                      << (test.is_signed ? " signed" : "");
  }
}

struct WidenCase {
  bool sixteen_bit_row;
  bool sixteen_bit_writer;
  int precision, row_bits;
  bool is_signed;
  int32_t sample;
  int expected;  // as the container holds it
};

// Values of fewer bits than the output are rounded to their own bits and
// widened by repeating them, so that the largest fills the output.
TEST(J2kTransfer, WritersWidenValuesOfFewerBits) {
  const WidenCase cases[] = {
      // A 1-bit component's 0 and 1 (centred -1 and 0) at 8 bits.
      {true, false, 8, 1, false, -4096, 0},
      {true, false, 8, 1, false, 0, 255},
      // 5 bits: 31, 30 and 16.
      {true, false, 8, 5, false, 15 << 8, 255},
      {true, false, 8, 5, false, 14 << 8, 0xF7},
      {true, false, 8, 5, false, 0, 0x84},
      // A fraction rounds to the nearest 5-bit value first; beyond, clamped.
      {true, false, 8, 5, false, (14 << 8) + 127, 0xF7},
      {true, false, 8, 5, false, (14 << 8) + 128, 255},
      {true, false, 8, 5, false, 5000, 255},
      {true, false, 8, 5, false, -5000, 0},
      // Signed output: the unsigned value widened, less the half.
      {true, false, 8, 1, true, -4096, uint8_t(-128)},
      {true, false, 8, 1, true, 0, 127},
      // 12 bits of a 32-bit row into 16-bit samples.
      {false, true, 16, 12, false, 2047 << 17, 65535},
      {false, true, 16, 12, false, 0, 0x8008},
      // 15 bits from a row of 13 fraction bits: 32764, and the clamped top.
      {true, true, 16, 15, false, 4095, 0xFFF9},
      {true, true, 16, 15, false, 4096, 65535},
      // As many bits as the output, or more: written as without.
      {true, false, 8, 8, false, 4095, 255},
      {true, false, 8, 12, false, 16, 129},
  };
  for (const WidenCase& test : cases) {
    const int written = WriteOne(test.sixteen_bit_row, test.sixteen_bit_writer, test.precision,
                                 test.row_bits, test.is_signed, test.sample);
    EXPECT_EQ(written, test.expected)
        << "sample " << test.sample << " of " << test.row_bits << " bits at " << test.precision;
  }
}

// Every value of every precision below the output's, from rows of either
// width into either writer: its top bits give it back, larger values never
// come out smaller, and the two ends stay the ends.
TEST(J2kTransfer, WideningKeepsEveryValueInItsTopBits) {
  int wrong = 0;
  for (int bits = 1; bits < 16; ++bits) {
    const int count = 1 << bits;
    for (const bool sixteen_bit_row : {false, true}) {
      if (sixteen_bit_row && bits > 13) continue;
      const int fraction = sixteen_bit_row ? 13 : 29;
      LineSet row(1, count, false, sixteen_bit_row);
      for (int u = 0; u < count; ++u) {
        const int32_t centred = (u - count / 2) * (1 << (fraction - bits));
        if (sixteen_bit_row) {
          row[0].words16()[u] = int16_t(centred);
        } else {
          row[0].words32()[u] = centred;
        }
      }
      for (int precision = bits + 1; precision <= 16; ++precision) {
        std::vector<int> out(static_cast<size_t>(count));
        if (precision <= 8) {
          std::vector<uint8_t> bytes(static_cast<size_t>(count));
          write_row_8(row[0], count, 1, bytes.data(), precision, bits, false);
          out.assign(bytes.begin(), bytes.end());
        } else {
          std::vector<uint16_t> words(static_cast<size_t>(count));
          write_row_16(row[0], count, 1, words.data(), precision, bits, false);
          out.assign(words.begin(), words.end());
        }
        for (int u = 0; u < count; ++u) {
          wrong += out[size_t(u)] >> (precision - bits) != u ||
                   (u > 0 && out[size_t(u)] < out[size_t(u) - 1]);
        }
        wrong += out.front() != 0 || out.back() != (1 << precision) - 1;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(J2kTransfer, WritersStepByThePixelGap) {
  LineSet row(1, 3, false, true);
  for (int i = 0; i < 3; ++i) row[0].words16()[i] = int16_t(-4096 + 4096 * i);
  uint8_t out[9] = {};
  write_row_8(row[0], 3, 3, out, 8, 0, false);
  EXPECT_EQ(Take(out, 9), (std::vector<uint8_t>{0, 0, 0, 128, 0, 0, 255, 0, 0}));
}

struct ExpandCase {
  const char* name;
  int phase, numerator, denominator, first_column, width;
  std::vector<int16_t> source;
  std::vector<int16_t> expected;
};

TEST(J2kTransfer, ExpansionReplicatesAndInterpolates) {
  const ExpandCase cases[] = {
      {"2/1 from position 2", 2, 2, 1, 0, 6, {10, 20, 30}, {10, 10, 20, 20, 30, 30}},
      {"2/1 from position 1", 1, 2, 1, 0, 6, {10, 20, 30}, {10, 20, 20, 30, 30, 30}},
      {"1/1 from column 1", 1, 1, 1, 1, 3, {10, 20, 30, 40}, {20, 30, 40}},
      {"3/1 runs", 3, 3, 1, 0, 7, {5, 6}, {5, 5, 5, 6, 6, 6, 6}},
      {"3/2 blends", 3, 3, 2, 0, 6, {0, 400, 800, 1200}, {0, 0, 100, 500, 700, 900}},
      {"past the line", 1, 1, 1, 5, 3, {10, 20, 30}, {30, 30, 30}},
      {"empty line", 1, 1, 1, 0, 3, {}, {0, 0, 0}},
      {"empty line, interpolating", 3, 3, 2, 0, 2, {}, {0, 0}},
  };
  for (const ExpandCase& test : cases) {
    // The decoded line is 16-bit fixed point; the row is filled with junk
    // first so that every written sample shows.
    LineSet decoded(1, int(test.source.size()), false, true);
    for (size_t i = 0; i < test.source.size(); ++i) decoded[0].words16()[i] = test.source[i];
    LineSet row(1, test.width, false, true);
    for (int i = 0; i < test.width; ++i) row[0].words16()[i] = 777;
    expand_with_conversion(decoded[0], test.phase, test.numerator, test.denominator, 8, row[0],
                           test.first_column, test.width);
    EXPECT_EQ(Take(row[0].words16(), test.width), test.expected) << test.name;
  }
}

TEST(J2kTransfer, ConversionBringsLinesToTheRowsFixedPoint) {
  // 8-bit integers shift up by 5 into 16-bit rows, by 21 into 32-bit rows;
  // floats scale by 2^13 or 2^29.
  LineSet integers(1, 2, true, true);
  integers[0].words16()[0] = -128;
  integers[0].words16()[1] = 127;
  LineSet floats(1, 2, false, false);
  floats[0].floats()[0] = -0.5f;
  floats[0].floats()[1] = 0.25f;
  LineSet row16(1, 2, false, true), row32(1, 2, false, false);
  expand_with_conversion(integers[0], 1, 1, 1, 8, row16[0], 0, 2);
  EXPECT_EQ(Take(row16[0].words16(), 2), (std::vector<int16_t>{-4096, 4064}));
  expand_with_conversion(integers[0], 1, 1, 1, 8, row32[0], 0, 2);
  EXPECT_EQ(Take(row32[0].words32(), 2), (std::vector<int32_t>{-(1 << 28), 127 << 21}));
  expand_with_conversion(floats[0], 1, 1, 1, 8, row16[0], 0, 2);
  EXPECT_EQ(Take(row16[0].words16(), 2), (std::vector<int16_t>{-4096, 2048}));
  expand_with_conversion(floats[0], 1, 1, 1, 8, row32[0], 0, 2);
  EXPECT_EQ(Take(row32[0].words32(), 2), (std::vector<int32_t>{-(1 << 28), 1 << 27}));
}

TEST(J2kTransfer, PaletteIndicesAreClampedToTheTable) {
  LineSet decoded(1, 4, true, true), indices(1, 4, true, true);
  const int16_t samples[] = {-128, 127, -200, 300};
  for (int i = 0; i < 4; ++i) decoded[0].words16()[i] = samples[i];
  make_palette_indices(decoded[0], indices[0], 8, false, 8);
  EXPECT_EQ(Take(indices[0].words16(), 4), (std::vector<int16_t>{0, 255, 0, 255}));
  // Fixed-point lines keep the top index bits, rounded.
  LineSet fixed(1, 3, false, true);
  const int16_t values[] = {-4096, 0, 4095};
  for (int i = 0; i < 3; ++i) fixed[0].words16()[i] = values[i];
  make_palette_indices(fixed[0], indices[0], 8, false, 2);
  EXPECT_EQ(Take(indices[0].words16(), 3), (std::vector<int16_t>{0, 2, 3}));
}

TEST(J2kTransfer, PaletteLookupAndItsEmptyLine) {
  const int16_t table[4] = {-4096, -1000, 1000, 4095};
  LineSet indices(1, 3, true, true), row(1, 4, false, true);
  const int16_t entries[] = {3, 0, 2};
  for (int i = 0; i < 3; ++i) indices[0].words16()[i] = entries[i];
  expand_with_palette(indices[0], 1, 1, 1, table, row[0], 0, 3);
  EXPECT_EQ(Take(row[0].words16(), 3), (std::vector<int16_t>{4095, -4096, 1000}));
  LineSet empty(1, 0, true, true);
  expand_with_palette(empty[0], 1, 1, 1, table, row[0], 0, 4);
  EXPECT_EQ(Take(row[0].words16(), 4), (std::vector<int16_t>(4, -4096)));
}

TEST(J2kTransfer, RowsInterpolateByPhase) {
  LineSet rows(3, 1, false, true);
  rows[0].words16()[0] = 0;
  rows[1].words16()[0] = 400;
  // (phase, numerator, value): the current row, a quarter, half and three
  // quarters of the way to the previous one.
  const int cases[][3] = {{0, 4, 400}, {1, 4, 400}, {2, 4, 300}, {3, 4, 100},
                          {4, 4, 100}, {5, 8, 200}, {6, 8, 100}};
  for (const auto& test : cases) {
    interpolate_rows(rows[0], rows[1], rows[2], 1, test[0], test[1]);
    EXPECT_EQ(rows[2].words16()[0], test[2]) << "phase " << test[0] << " of " << test[1];
  }
}

TEST(J2kTransfer, ClearLineZeroesEitherWidth) {
  LineSet narrow(1, 5, true, true), wide(1, 5, true, false);
  for (int i = 0; i < 5; ++i) {
    narrow[0].words16()[i] = 9;
    wide[0].words32()[i] = 9;
  }
  clear_line(narrow[0]);
  clear_line(wide[0]);
  EXPECT_EQ(Take(narrow[0].words16(), 5), std::vector<int16_t>(5, 0));
  EXPECT_EQ(Take(wide[0].words32(), 5), std::vector<int32_t>(5, 0));
}

}  // namespace
}  // namespace kqtest
