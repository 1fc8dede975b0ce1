// The row routines of the region decompressor: from a component's decoded
// line to palette indices or to a channel row (with horizontal expansion),
// between two channel rows (vertical interpolation), and from a channel row
// into the caller's interleaved buffer. Channel rows hold fixed-point values
// of nominal range -0.5 to 0.5: 13 fraction bits in 16-bit rows, 29 in
// 32-bit rows. None of them allocates.
#pragma once

#include <cstdint>

class sample_line;

// Sets every sample of the line to 0.
void clear_line(sample_line& line);

// Turns the decoded line of a component of `bit_depth` into palette indices
// of `palette_bits`, clamped to the table.
void make_palette_indices(const sample_line& decoded, sample_line& indices, int bit_depth,
                          bool is_signed, int palette_bits);

// The horizontal expansion by N/D of one line into `width` samples of a
// channel row, starting at rendered column `first_column` of the tile; the
// phase is the component's horizontal phase. A line of no samples gives a
// row of zeros (or of the table's first entry).
void expand_with_palette(const sample_line& indices, int phase, int numerator, int denominator,
                         const int16_t* table, sample_line& row, int first_column, int width);
void expand_with_conversion(const sample_line& decoded, int phase, int numerator, int denominator,
                            int bit_depth, sample_line& row, int first_column, int width);

// The output row between two expanded rows at the vertical phase.
void interpolate_rows(const sample_line& previous, const sample_line& current, sample_line& out,
                      int width, int phase, int numerator);

// Writes `width` samples of the row at `precision` bits, `pixel_gap`
// samples apart. `row_bits` is the precision of the values the row carries
// (a component's or a palette's bit depth; 0 for rows that use their whole
// range, such as converted colours): values of fewer bits than `precision`
// are widened so that their largest value fills the output.
void write_row_8(const sample_line& row, int width, int pixel_gap, uint8_t* buffer, int precision,
                 int row_bits, bool is_signed);
void write_row_16(const sample_line& row, int width, int pixel_gap, uint16_t* buffer, int precision,
                  int row_bits, bool is_signed);
