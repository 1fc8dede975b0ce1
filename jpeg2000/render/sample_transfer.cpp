/*
 * Turns decoded lines into rows on the rendering grid, and those rows into output samples, with
 * signed fixed point in between. A decoded line is either stretched straight into a row by
 * expand_with_conversion, or first made into palette indices that expand_with_palette looks up
 * while stretching. interpolate_rows blends two rows vertically with the same weights that serve
 * horizontally, and write_row_8 or write_row_16 rounds, shifts the level and clamps. No state is
 * kept between calls, so phase and first column must give the whole position each time.
 */
#include "jpeg2000/render/sample_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "jpeg2000/coding/sample_allocator.h"

namespace {

// Nominal samples run from -0.5 to just under 0.5, so a 16-bit row holds -4096 to 4095. Both row
// types reach about ±4, which leaves headroom for overshoot until the final clamp.
constexpr int kRow16Fraction = 13;
constexpr int kRow32Fraction = 29;

// Multiplies rather than shifting left, since `value` may be negative; a negative `shift` rounds
// down.
int64_t shifted(int64_t value, int shift) {
  return shift >= 0 ? value * (int64_t(1) << shift) : value >> -shift;
}

template <typename Row>
Row to_row(int64_t value) {
  using limits = std::numeric_limits<Row>;
  return Row(std::clamp<int64_t>(value, limits::min(), limits::max()));
}

// The blend of the two nearest samples that the phase p of N selects.
inline int64_t weigh(int64_t previous, int64_t current, int64_t p, int numerator) {
  // The phase is the distance left before `current` is used up, so a small one favours `current`.
  // With N = 8, phases up to 2 give `current`, 3 and 4 mix in a quarter of `previous`, 5 gives the
  // mean, and 6 upwards keep only a quarter of `current`.
  if (p <= (numerator >> 2)) return current;
  if (p <= (numerator >> 1)) return current + ((previous - current + 2) >> 2);
  if (p >= ((3 * numerator) >> 2)) return previous + ((current - previous + 2) >> 2);
  return (previous + current) >> 1;
}

// Expands the `count` source values that `source(i)` gives into `width`
// row samples; see expand_with_conversion.
template <typename Row, typename Source>
void expand(const Source& source, int count, int phase, int numerator, int denominator, Row* out,
            int first_column, int width) {
  if (width <= 0) return;
  // Counts down to the point where the next source sample takes over: each source sample adds
  // `numerator`, each output column takes `denominator`. With phase 2, numerator 3, denominator 1
  // and first column 4 it starts at -2; skipping sample 0 makes it 1, so sample 1 serves one more
  // column.
  int64_t position = int64_t(phase) - int64_t(denominator) * first_column;
  int next = 0;
  // When blending, the skip stops one sample early, because the loop below still needs that sample
  // as `previous` for the first column. Plain repetition has no such need and skips until the
  // sample covers a column.
  const int64_t skip_below = denominator != 1 ? -int64_t(numerator) + 1 : 1;
  while (position < skip_below && next < count) {
    position += numerator;
    ++next;
  }
  if (next >= count) next = count - 1;  // past the line: its last sample serves
  if (denominator != 1) {
    Row previous = source(next), current = previous;
    ++next;
    for (int k = 0; k < width; ++k) {
      // At most one source sample is taken per column. After the last one the position keeps
      // falling, and weigh then answers `current`, so the line's end is repeated.
      if (position <= 0 && next < count) {
        previous = current;
        current = source(next++);
        position += numerator;
      }
      out[k] = Row(weigh(previous, current, position, numerator));
      position -= denominator;
    }
    return;
  }
  int k = 0;
  const Row first = source(next++);
  for (; k < width && position >= 1; --position) out[k++] = first;
  // Whole runs only: with 10 columns, numerator 3 and 2 columns used by the first sample, two runs
  // fill 6 and the last 2 are left to the fill below.
  const int runs = std::min((width - k) / numerator, count - next);
  if (numerator == 1) {
    for (int r = 0; r < runs; ++r) out[k + r] = source(next + r);
  } else {
    for (int r = 0; r < runs; ++r)
      std::fill_n(out + k + r * numerator, numerator, source(next + r));
  }
  k += runs * numerator;
  next += runs;
  // Serves both a run cut off by the width and columns beyond the last source sample.
  if (k < width) std::fill(out + k, out + width, source(std::min(next, count - 1)));
}

template <typename Row, typename Source>
void expand_into(const Source& source, int count, int phase, int numerator, int denominator,
                 int first_column, int width, Row* samples) {
  // expand reads at least one sample, so an empty line must be answered here, with mid-level
  // zeros.
  if (count <= 0) {
    std::fill_n(samples, std::max(width, 0), Row(0));
    return;
  }
  expand(source, count, phase, numerator, denominator, samples, first_column, width);
}

// Chooses the row's sample type and the decoded line's form.
template <typename Row>
void expand_decoded(const sample_line& decoded, int phase, int numerator, int denominator,
                    int bit_depth, int first_column, int width, Row* out, int fraction) {
  const int count = decoded.width();
  // The source converts as it is read, so the work is done per source sample and not per output
  // column.
  auto run = [&](auto source) {
    expand_into(source, count, phase, numerator, denominator, first_column, width, out);
  };
  if (decoded.integers()) {
    // Integers are scaled by their depth: 8-bit samples going to 13 fraction bits are multiplied
    // by 32, so -128 becomes -4096.
    const int shift = fraction - bit_depth;
    if (decoded.sixteen_bit()) {
      const int16_t* in = decoded.words16();
      run([in, shift](int i) { return to_row<Row>(shifted(in[i], shift)); });
    } else {
      const int32_t* in = decoded.words32();
      run([in, shift](int i) { return to_row<Row>(shifted(in[i], shift)); });
    }
  } else if (decoded.sixteen_bit()) {
    const int16_t* in = decoded.words16();
    const int shift = fraction - kRow16Fraction;
    run([in, shift](int i) { return to_row<Row>(shifted(in[i], shift)); });
  } else {
    const float* in = decoded.floats();
    const double scale = std::ldexp(1.0, fraction);
    // The clamp comes before the integer conversion, which is undefined for doubles out of range;
    // its bounds still exceed either row type, so to_row saturates as usual.
    run([in, scale](int i) {
      return to_row<Row>(int64_t(std::clamp(std::round(double(in[i]) * scale), -0x1p40, 0x1p40)));
    });
  }
}

template <typename Row>
void interpolate(const Row* previous, const Row* current, Row* out, int width, int phase,
                 int numerator) {
  for (int i = 0; i < width; ++i) out[i] = Row(weigh(previous[i], current[i], phase, numerator));
}

// Writes a row of F fraction bits, whose values have B < P bits of their
// own, at precision P: each value is rounded to its B bits and widened by
// repeating them, so that the largest value of B bits becomes the largest of
// P bits and the top B bits of every output give the value back.
template <typename Row, typename Out>
void write_widened(const Row* row, int width, int pixel_gap, Out* buffer, int precision, int bits,
                   bool is_signed, int fraction) {
  const int down = std::max(0, fraction - bits);
  const int64_t up = int64_t(1) << std::max(0, bits - fraction);
  // Half a step for rounding, plus half the range to make the values unsigned. With F = 13, B = 2
  // and P = 8, a row value of 0 gives 5120 >> 11 = 2; spread to 128, the copies make it 160 and
  // then 170, two thirds of 255.
  const int64_t add = ((int64_t(1) << down) >> 1) + (int64_t(1) << (fraction - 1));
  const int64_t high = (int64_t(1) << bits) - 1;
  const int spread = precision - bits;
  const int64_t offset = is_signed ? int64_t(1) << (precision - 1) : 0;
  // Each step doubles the copies of the B bits; four make 16 copies, enough
  // for 16 bits from one. A shift past the value adds nothing.
  const int twice = std::min(2 * bits, 63), four = std::min(4 * bits, 63);
  const int eight = std::min(8 * bits, 63);
  for (int i = 0; i < width; ++i, buffer += pixel_gap) {
    int64_t v = std::clamp(((int64_t(row[i]) + add) >> down) * up, int64_t(0), high) << spread;
    v += v >> bits;
    v += v >> twice;
    v += v >> four;
    v += v >> eight;
    *buffer = Out(v - offset);
  }
}

// Writes a row of F fraction bits at precision P into containers of W bits;
// see write_row_8.
template <typename Row, typename Out>
void write(const Row* row, int width, int pixel_gap, Out* buffer, int precision, int row_bits,
           bool is_signed, int fraction, int container_bits) {
  precision = std::clamp(precision, 1, 38);
  // A `row_bits` below 1 turns widening off.
  if (row_bits >= 1 && row_bits < precision && precision <= container_bits) {
    write_widened(row, width, pixel_gap, buffer, precision, row_bits, is_signed, fraction);
    return;
  }
  const int64_t half = int64_t(1) << (fraction - 1);
  int64_t low, high, offset = 0, add;
  int down = 0, up = 0;
  if (precision <= container_bits) {
    down = std::max(0, fraction - precision);
    up = std::max(0, precision - fraction);  // precision beyond the row's fraction bits
    // With 13 fraction bits and precision 8, 0 becomes 4112 >> 5 = 128, and 4095 becomes 256,
    // which the clamp brings to 255. Signed output is clamped in this unsigned form too, and only
    // then lowered by 128.
    add = ((int64_t(1) << down) >> 1) + half;
    low = 0;
    high = (int64_t(1) << precision) - 1;
    if (is_signed) offset = int64_t(1) << (precision - 1);
  } else {
    down = std::max(0, fraction - precision);
    up = std::max(0, precision - fraction);
    // The precision exceeds the container, so values keep the scale of `precision` and saturate
    // instead of being scaled to fit. Signed values stay centred on zero and need no level shift.
    add = ((int64_t(1) << down) >> 1) + (is_signed ? 0 : half);
    const int64_t top = int64_t(1) << (container_bits - 1);
    // The limits are shifted down because this branch clamps before multiplying by 2^up; the
    // product then stays within the container.
    low = is_signed ? -top >> up : 0;
    high = (is_signed ? top - 1 : 2 * top - 1) >> up;
  }
  const bool within = precision <= container_bits;
  for (int i = 0; i < width; ++i, buffer += pixel_gap) {
    int64_t v = (int64_t(row[i]) + add) >> down;
    if (within) v *= int64_t(1) << up;
    v = std::clamp(v, low, high);
    *buffer = Out(within ? v - offset : v * (int64_t(1) << up));
  }
}

template <typename Out>
void write_line(const sample_line& row, int width, int pixel_gap, Out* buffer, int precision,
                int row_bits, bool is_signed, int container_bits) {
  if (row.sixteen_bit()) {
    write(row.words16(), width, pixel_gap, buffer, precision, row_bits, is_signed, kRow16Fraction,
          container_bits);
  } else {
    write(row.words32(), width, pixel_gap, buffer, precision, row_bits, is_signed, kRow32Fraction,
          container_bits);
  }
}

}  // namespace

void clear_line(sample_line& line) {
  // Zero bytes mean zero for integers and floats alike, so only the sample size matters.
  const size_t bytes = size_t(std::max(line.width(), 0)) * (line.sixteen_bit() ? 2 : 4);
  std::memset(line.sixteen_bit() ? static_cast<void*>(line.words16()) : line.words32(), 0, bytes);
}

void make_palette_indices(const sample_line& decoded, sample_line& indices, int bit_depth,
                          bool is_signed, int palette_bits) {
  // Clamping to this keeps every index inside a table of 2^palette_bits entries, which
  // expand_with_palette relies on, as it checks nothing.
  const int64_t last = (int64_t(1) << palette_bits) - 1;
  int16_t* out = indices.words16();
  const int width = decoded.width();
  auto fill = [&](auto index_of) {
    for (int i = 0; i < width; ++i) out[i] = int16_t(std::clamp<int64_t>(index_of(i), 0, last));
  };
  if (decoded.integers()) {
    // Integer samples are the indices themselves once the level shift is undone: for unsigned
    // 8-bit data -128 becomes 0. They are not rescaled to `palette_bits`.
    const int64_t offset = is_signed ? 0 : int64_t(1) << (bit_depth - 1);
    if (decoded.sixteen_bit()) {
      const int16_t* in = decoded.words16();
      fill([&](int i) { return in[i] + offset; });
    } else {
      const int32_t* in = decoded.words32();
      fill([&](int i) { return in[i] + offset; });
    }
    return;
  }
  // Fixed point: the top `palette_bits` of the 13 fraction bits, rounded.
  const int down = kRow16Fraction - palette_bits;
  // For 8 palette bits `down` is 5, so -4096 gives index 0 and 0 gives 128. Above 13 bits `down`
  // is negative and the shift goes left, with nothing to round.
  const int64_t add = (down > 0 ? (int64_t(1) << down) >> 1 : 0) + (is_signed ? 0 : 4096);
  if (decoded.sixteen_bit()) {
    const int16_t* in = decoded.words16();
    fill([&](int i) { return shifted(in[i] + add, -down); });
  } else {
    const float* in = decoded.floats();
    fill([&](int i) {
      const double fixed = std::clamp(std::round(double(in[i]) * 8192.0), -0x1p20, 0x1p20);
      return shifted(int64_t(fixed) + add, -down);
    });
  }
}

void expand_with_palette(const sample_line& indices, int phase, int numerator, int denominator,
                         const int16_t* table, sample_line& row, int first_column, int width) {
  const int16_t* in = indices.words16();
  const int count = indices.width();
  int16_t* out = row.words16();
  if (count <= 0) {
    std::fill_n(out, std::max(width, 0), table[0]);
    return;
  }
  // Entries are looked up before any blending, so neighbouring colours are mixed, never their
  // indices.
  expand([in, table](int i) { return table[in[i]]; }, count, phase, numerator, denominator, out,
         first_column, width);
}

void expand_with_conversion(const sample_line& decoded, int phase, int numerator, int denominator,
                            int bit_depth, sample_line& row, int first_column, int width) {
  if (row.sixteen_bit()) {
    expand_decoded(decoded, phase, numerator, denominator, bit_depth, first_column, width,
                   row.words16(), kRow16Fraction);
  } else {
    expand_decoded(decoded, phase, numerator, denominator, bit_depth, first_column, width,
                   row.words32(), kRow32Fraction);
  }
}

void interpolate_rows(const sample_line& previous, const sample_line& current, sample_line& out,
                      int width, int phase, int numerator) {
  // The type of `out` decides how all three rows are read, so the two inputs must share it.
  if (out.sixteen_bit()) {
    interpolate(previous.words16(), current.words16(), out.words16(), width, phase, numerator);
  } else {
    interpolate(previous.words32(), current.words32(), out.words32(), width, phase, numerator);
  }
}

void write_row_8(const sample_line& row, int width, int pixel_gap, uint8_t* buffer, int precision,
                 int row_bits, bool is_signed) {
  write_line(row, width, pixel_gap, buffer, precision, row_bits, is_signed, 8);
}

void write_row_16(const sample_line& row, int width, int pixel_gap, uint16_t* buffer, int precision,
                  int row_bits, bool is_signed) {
  write_line(row, width, pixel_gap, buffer, precision, row_bits, is_signed, 16);
}
