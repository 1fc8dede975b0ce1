// ITU-T T.88 Annex B, tables B.1 to B.15, as (prefix length, range length,
// range low) lines. A table without a lower range has the code-less line
// (0, 32, -1) in its place; one without an upper range has a code-less line.
#include "codec/jbig2/jbig2_huffman.h"

namespace {

// Ordinary lines run upward without gaps; the lower range, the upper range and, in some tables, an
// out-of-band line follow. An ordinary line covers 2 to the power of its range length values from
// its low: {2, 8, 16} is a 2-bit prefix plus 8 more bits for 16 to 271, and the next line starts
// at 272. Annex B derives the prefix codes from the lengths, with ties settled by line order, so
// swapping two lines of equal length changes the codes.
constexpr Jbig2HuffmanLine kB1[] = {
    {1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}};
// The last line is the out-of-band code, a 6-bit prefix without a value, so its low of 0 is a
// filler. The upper range starts at 75 because the line before the ranges covers 11 to 11 + 63 =
// 74.
constexpr Jbig2HuffmanLine kB2[] = {{1, 0, 0},  {2, 0, 1},   {3, 0, 2},   {4, 3, 3},
                                    {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}};
// A lower range line holds the highest value it covers: -257 lies just below the first line, whose
// 8 range bits reach from -256 to -1.
constexpr Jbig2HuffmanLine kB3[] = {{8, 8, -256}, {1, 0, 0},     {2, 0, 1},   {3, 0, 2}, {4, 3, 3},
                                    {5, 6, 11},   {8, 32, -257}, {7, 32, 75}, {6, 0, 0}};
constexpr Jbig2HuffmanLine kB4[] = {{1, 0, 1},  {2, 0, 2},   {3, 0, 3},  {4, 3, 4},
                                    {5, 6, 12}, {0, 32, -1}, {5, 32, 76}};
constexpr Jbig2HuffmanLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                                    {4, 3, 4},    {5, 6, 12}, {7, 32, -256}, {6, 32, 76}};
constexpr Jbig2HuffmanLine kB6[] = {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256},
                                    {5, 6, -128},   {5, 5, -64},   {4, 5, -32},  {2, 7, 0},
                                    {3, 7, 128},    {3, 8, 256},   {4, 9, 512},  {4, 10, 1024},
                                    {6, 32, -2049}, {6, 32, 2048}};
constexpr Jbig2HuffmanLine kB7[] = {{4, 9, -1024}, {3, 8, -512},   {4, 7, -256}, {5, 6, -128},
                                    {5, 5, -64},   {4, 5, -32},    {4, 5, 0},    {5, 5, 32},
                                    {5, 6, 64},    {4, 7, 128},    {3, 8, 256},  {3, 9, 512},
                                    {3, 10, 1024}, {5, 32, -1025}, {5, 32, 2048}};
constexpr Jbig2HuffmanLine kB8[] = {
    {8, 3, -15}, {9, 1, -7},  {8, 1, -5},  {9, 0, -3},   {7, 0, -2},   {4, 0, -1},    {2, 1, 0},
    {5, 0, 2},   {6, 0, 3},   {3, 4, 4},   {6, 1, 20},   {4, 4, 22},   {4, 5, 38},    {5, 6, 70},
    {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}};
constexpr Jbig2HuffmanLine kB9[] = {
    {8, 4, -31},   {9, 2, -15},  {8, 2, -11},   {9, 1, -7},  {7, 1, -5},  {4, 1, -3},
    {3, 1, -1},    {3, 1, 1},    {5, 1, 3},     {6, 1, 5},   {3, 5, 7},   {6, 2, 39},
    {4, 5, 43},    {4, 6, 75},   {5, 7, 139},   {5, 8, 267}, {6, 8, 523}, {7, 9, 779},
    {6, 11, 1291}, {9, 32, -32}, {9, 32, 3339}, {2, 0, 0}};
constexpr Jbig2HuffmanLine kB10[] = {
    {7, 4, -21},  {8, 0, -5},    {7, 0, -4},  {5, 0, -3},  {2, 2, -2},    {5, 0, 2},
    {6, 0, 3},    {7, 0, 4},     {8, 0, 5},   {2, 6, 6},   {5, 5, 70},    {6, 5, 102},
    {6, 6, 134},  {6, 7, 198},   {6, 8, 326}, {6, 9, 582}, {6, 10, 1094}, {7, 11, 2118},
    {8, 32, -22}, {8, 32, 4166}, {2, 0, 0}};
// The values start at 1 and the lower range has no code, so 0 and negative numbers can't be coded.
constexpr Jbig2HuffmanLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},   {4, 1, 5},   {5, 1, 7},
                                     {5, 2, 9},  {6, 2, 13}, {7, 2, 17},  {7, 3, 21},  {7, 4, 29},
                                     {7, 5, 45}, {7, 6, 77}, {0, 32, -1}, {7, 32, 141}};
constexpr Jbig2HuffmanLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},   {5, 0, 5},  {5, 1, 6},
                                     {6, 1, 8},  {7, 0, 10}, {7, 1, 11},  {7, 2, 13}, {7, 3, 17},
                                     {7, 4, 25}, {8, 5, 41}, {0, 32, -1}, {8, 32, 73}};
constexpr Jbig2HuffmanLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},   {5, 0, 4},   {4, 1, 5},
                                     {3, 3, 7},  {6, 1, 15}, {6, 2, 17},  {6, 3, 21},  {6, 4, 29},
                                     {6, 5, 45}, {7, 6, 77}, {0, 32, -1}, {7, 32, 141}};
// Both open ranges are code-less, so the table codes -2 to 2 and nothing else. The remaining
// lengths still fill the code space: 1/2 + 4 × 1/8 = 1.
constexpr Jbig2HuffmanLine kB14[] = {{3, 0, -2}, {3, 0, -1},  {1, 0, 0}, {3, 0, 1},
                                     {3, 0, 2},  {0, 32, -1}, {0, 32, 3}};
// The lengths mirror around 0, so a delta costs the same with either sign: 3 and 4 take a 5-bit
// prefix and one more bit, as do -4 and -3.
constexpr Jbig2HuffmanLine kB15[] = {{7, 4, -24}, {6, 2, -8},   {5, 1, -4}, {4, 0, -2}, {3, 0, -1},
                                     {1, 0, 0},   {3, 0, 1},    {4, 0, 2},  {5, 1, 3},  {6, 2, 5},
                                     {7, 4, 9},   {7, 32, -25}, {7, 32, 25}};

template <size_t N>
constexpr Jbig2StandardTable Table(const Jbig2HuffmanLine (&lines)[N], bool has_oob) {
  // N is deduced from the array, so the line count follows when a table is edited.
  return {lines, int32_t(N), has_oob};
}

}  // namespace

// Table B.n is entry n - 1. The flag must be true exactly where the last line is the out-of-band
// code; a wrong flag would turn that line into a value or a real range into the out-of-band code.
const Jbig2StandardTable kJbig2StandardTables[15] = {
    Table(kB1, false),  Table(kB2, true),   Table(kB3, true),   Table(kB4, false),
    Table(kB5, false),  Table(kB6, false),  Table(kB7, false),  Table(kB8, true),
    Table(kB9, true),   Table(kB10, true),  Table(kB11, false), Table(kB12, false),
    Table(kB13, false), Table(kB14, false), Table(kB15, false),
};
