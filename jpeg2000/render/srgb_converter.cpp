/*
 * Builds tables and fixed-point matrices from a colour description and uses them to take rows to
 * sRGB in place. create lets set_up choose the stages in floating point, then rounds offsets and
 * matrices to integers. Grey rows go through one direct table; colour rows go through matrix A,
 * tone tables, matrix B and the output table, with flags in the shared state skipping stages that
 * are not needed. Lookups index by sample + 4096, so a row value of -0.5 is entry 0.
 */
#include "jpeg2000/render/srgb_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/jp2/j2_colour.h"
#include "jpeg2000/render/colour_math.h"
#include "jpeg2000/transform/colour_transform.h"

// Offsets are added to the inputs and matrix A mixes them (or the
// irreversible colour transform runs); input tone tables then give encoded
// sRGB directly, or linear light that matrix B takes to sRGB primaries and
// the output table encodes. A direct table maps grey and bi-level samples.
struct jp2_srgb_converter::state {
  int colours = 0;
  bool identity_a = true;
  // Takes precedence over matrix A in convert_colour. identity_a must still be false beside it,
  // because conversion_needed tests that flag and not this one.
  bool use_colour_transform = false;
  double offsets[3] = {0, 0, 0};
  matrix3 a = kIdentity3;
  int32_t fixed_offsets[3] = {};
  int32_t fixed_a[9] = {};
  // While true, convert_colour stops after the first stage and reads neither the tone tables nor
  // matrix B.
  bool linear = true;
  std::vector<int16_t> input[3];  // the second and third may be empty: the first serves
  bool identity_b = true;
  matrix3 b = kIdentity3;
  int32_t fixed_b[9] = {};
  std::vector<int16_t> output;
  std::vector<int16_t> direct;
};

namespace {

using state = jp2_srgb_converter::state;

// Entry 0 stands for 0 and entry 8191 for exactly 1, hence the scale of 8191 in kStep and
// table_value. A sample of +0.5 gives index 8192 and is clamped to the last entry.
constexpr int kTableSize = 8192;
constexpr double kStep = 0.00012208521548040532;  // 1 / 8191
constexpr double kGamma = 2.2222222222222223;
constexpr double kBeta = 0.099;
constexpr double kSrgbPrimaries[6] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
constexpr double kCode3Primaries[6] = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07};
constexpr double kYpbprPrimaries[6] = {0.67, 0.33, 0.21, 0.71, 0.15, 0.06};
constexpr double kRommPrimaries[6] = {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001};
constexpr double kD65[2] = {0.3127, 0.329};
constexpr double kD50[2] = {0.3457, 0.3585};
constexpr matrix3 kAdaptation = {0.9845, -0.0547, 0.0678, -0.006, 1.0048, 0.0012, 0, 0, 1.32};
// ICC profiles state their colorants adapted to D50 by the linear Bradford
// transform; its inverse takes them back to D65, so that a profile of sRGB
// gives back its own primaries (the rougher matrix above, which the
// enumerated spaces keep, tints pure red, green and blue).
// clang-format off
constexpr matrix3 kBradfordD50ToD65 = {0.9555766,  -0.0230393, 0.0631636,
                                       -0.0282895, 1.0099416,  0.0210077,
                                       0.0122982,  -0.0204830, 1.3299098};
// clang-format on
constexpr uint32_t kIlluminantD50 = 0x00443530;
constexpr uint32_t kIlluminantD65 = 0x00443635;
constexpr uint32_t kColourTemperature = 0x43540000;

int16_t table_value(double value) {
  return int16_t(std::clamp(std::floor(value * 8191 + 0.5), -32768.0, 32767.0));
}

// The table entry of a row sample by the grey rule: odd about -0.5.
inline int16_t lookup(const std::vector<int16_t>& table, int32_t sample) {
  const int32_t v = sample + 4096;
  if (v >= 0) return table[size_t(std::min(v, kTableSize - 1))];
  // Values below black are mirrored: a sample of -4196 has v = -100, and if entry 100 holds -3500,
  // 596 above -4096, the result is -4692, 596 below it.
  return int16_t(-8192 - table[size_t(std::min(-v, kTableSize - 1))]);
}

matrix3 srgb_inverse() {
  matrix3 inverse = kIdentity3;
  invert(primaries_matrix(kSrgbPrimaries, kD65[0], kD65[1]), inverse);
  return inverse;
}

void fill_output_table(state& s) {
  s.output.resize(kTableSize);
  for (int i = 0; i < kTableSize; ++i) s.output[size_t(i)] = table_value(srgb_encode(i * kStep) - 0.5);
}

// Offsets and excursions are fractions of the full code range; chroma offsets count from
// mid-range, because chroma rows are centred on 0.
struct ycc_form {
  double y_offset, y_excursion, b_offset, b_excursion, r_offset, r_excursion;
};
constexpr ycc_form kFullRange = {0, 1, 0, 1, 0, 1};
constexpr ycc_form kVideoRange = {0.0625, 0.85546875, 0, 0.875, 0, 0.875};
constexpr ycc_form kPhotoYcc = {0, 0.7133, 0.1094, 0.7711, 0.0352, 0.7428};

void set_ycc(state& s, const ycc_form& f, bool ypbpr = false) {
  const double rv = ypbpr ? 1.5756 : 1.402, gu = ypbpr ? -0.2253464993583345 : -0.3441362862010222,
               gv = ypbpr ? -0.4767464993583345 : -0.7141362862010222, bu = ypbpr ? 1.827 : 1.772;
  // A row carries the code less 0.5, and this offset keeps luma centred after the division by its
  // excursion. For kVideoRange it is 0.009765625, or 80 in fixed point: black at code 0.0625 is
  // -3584, becomes -3504, and times 4788 / 4096 rounds to -4096.
  s.offsets[0] = 0.5 - f.y_offset - 0.5 * f.y_excursion;
  s.offsets[1] = -f.b_offset;
  s.offsets[2] = -f.r_offset;
  const double y = 1 / f.y_excursion, u = 1 / f.b_excursion, v = 1 / f.r_excursion;
  s.a = {y, 0, rv * v, y, gu * u, gv * v, y, bu * u, 0};
  s.identity_a = false;
}

void set_bilevel(state& s, bool white_low) {
  s.direct.assign(kTableSize, 0);
  std::fill(s.direct.begin(), s.direct.begin() + 4096, int16_t(white_low ? 4095 : -4096));
  std::fill(s.direct.begin() + 4096, s.direct.end(), int16_t(white_low ? -4096 : 4095));
}

// Source decoding of x in 0..1 by a gamma with a linear toe.
double source_decode(double x, double gamma, double beta) {
  const double a = 1 / gamma;
  // The toe ends where a line through the origin touches the power curve, so both branches agree
  // there. For kGamma and kBeta, a = 0.45 and x0 = 0.45 * 0.099 / 0.55 = 0.081. With beta 0, x0 is
  // 0 and the pure power applies.
  const double x0 = a * beta / (1 - a);
  if (x0 > 0 && x < x0) return std::pow(x0 / ((1 + beta) * a), gamma) / x0 * x;
  return std::pow((x + beta) / (1 + beta), gamma);
}

void set_tone_curves(state& s, const double primaries[6], double gamma, double beta) {
  s.b = multiply(srgb_inverse(), primaries_matrix(primaries, kD65[0], kD65[1]));
  s.identity_b = true;
  for (int i = 0; i < 9; ++i) {
    // Differences up to 0.01 count as no change of primaries, which saves the matrix and the
    // second lookup for each sample.
    if (std::fabs(s.b[size_t(i)] - kIdentity3[size_t(i)]) > 0.01) s.identity_b = false;
  }
  s.input[0].resize(kTableSize);
  for (int i = 0; i < kTableSize; ++i) {
    const double decoded = source_decode(i * kStep, gamma, beta);
    // Without matrix B, decoding and encoding share one table of centred samples; otherwise the
    // table holds linear light from 0 to 1. convert_colour tells the two apart by identity_b, so
    // the flag and the tables must change together.
    s.input[0][size_t(i)] =
        s.identity_b ? table_value(srgb_encode(decoded) - 0.5) : table_value(decoded);
  }
  if (!s.identity_b) fill_output_table(s);
  s.linear = false;
}

// False when the parameters cannot be converted.
bool set_lab(state& s, const jp2_colour& colour) {
  const uint32_t illuminant = colour.get_illuminant();
  int temperature = 0;
  if (illuminant == kIlluminantD50) {
    temperature = 5000;
  } else if (illuminant == kIlluminantD65) {
    temperature = 6500;
  } else if (illuminant == kColourTemperature) {
    temperature = colour.get_temperature();
  }
  if (temperature != 5000 && temperature != 6500) return false;
  double range[3], offset[3], precision[3];
  for (int c = 0; c < 3; ++c) {
    range[c] = colour.get_range(c);
    offset[c] = colour.get_offset(c);
    precision[c] = colour.get_precision(c);
    // The ranges are divisors below, and a precision of at least 1 keeps 2^precision - 1 above
    // zero for the offset division.
    if (range[c] < 1 || precision[c] < 1 || precision[c] > 38) return false;
  }
  s.identity_a = s.linear = s.identity_b = false;
  // Goes from toned X, Y, Z to L, a, b as fractions of their ranges; its inverse becomes matrix A.
  // With f = (x + 0.16) / 1.16, L = 116f - 16 becomes 100x, and the factors 500 and 200 become 431
  // and 172.4.
  const matrix3 scale = {0,           100 / range[0], 0,
                         431 / range[1], -431 / range[1], 0,
                         0,           172.4 / range[2], -172.4 / range[2]};
  for (int c = 0; c < 3; ++c) {
    // Removes the coded zero point and half of the row's sum, so that A yields x - 0.5, the
    // centred form the table lookups expect.
    s.offsets[c] = 0.5 - offset[c] / (std::ldexp(1.0, int(precision[c])) - 1) -
                   0.5 * (scale[size_t(3 * c)] + scale[size_t(3 * c + 1)] + scale[size_t(3 * c + 2)]);
  }
  if (!invert(scale, s.a)) return false;
  s.input[0].resize(kTableSize);
  const double cube = std::pow(0.20689655172413793, 3);
  for (int i = 0; i < kTableSize; ++i) {
    const double x = i * kStep;
    const double value = x < 0.08 ? x * 12.500000000000002 * cube
                                   : std::pow((x + 0.16) * 0.8620689655172414, 3);
    s.input[0][size_t(i)] = table_value(value);
  }
  fill_output_table(s);
  const matrix3 d65_white = {0.9504559270516716, 0, 0, 0, 1, 0, 0, 0, 1.0890577507598784};
  const matrix3 d50_white = {0.9642956764295677, 0, 0, 0, 1, 0, 0, 0, 0.8251046025104602};
  // The tables give X, Y and Z relative to white, so the white scales them first; for 5000 an
  // adaptation to D65 follows before the sRGB matrix.
  s.b = temperature == 6500 ? multiply(srgb_inverse(), d65_white)
                            : multiply(multiply(srgb_inverse(), kAdaptation), d50_white);
  return true;
}

bool set_icc(state& s, const jp2_colour& colour) {
  const j2_icc_profile* profile = colour.get_icc_profile();
  if (!profile) return false;
  const int colours = colour.get_num_colours();
  std::vector<float> curve(kTableSize);
  if (colours == 1) {
    if (!profile->get_tone_curve(0, curve.data(), 13)) return false;
    s.direct.resize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
      s.direct[size_t(i)] = table_value(srgb_encode(curve[size_t(i)]) - 0.5);
    }
    return true;
  }
  // A restricted profile of another count is left as it is; an unrestricted
  // one, which may describe anything, is reported as not converted.
  if (colours != 3) return colour.get_space() != kJp2IccAny;
  float colorant[9];
  if (!profile->get_colorant_matrix(colorant)) return false;
  matrix3 to_xyz{};
  for (int i = 0; i < 9; ++i) to_xyz[size_t(i)] = colorant[i];
  for (int c = 0; c < 3; ++c) {
    if (!profile->get_tone_curve(c, curve.data(), 13)) return false;
    // Each channel has its own curve here, so all three tables are filled rather than sharing the
    // first.
    s.input[c].resize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) s.input[c][size_t(i)] = table_value(curve[size_t(i)]);
  }
  s.identity_b = s.linear = false;
  s.b = multiply(multiply(srgb_inverse(), kBradfordD50ToD65), to_xyz);
  fill_output_table(s);
  return true;
}

// False when the space cannot be converted.
bool set_up(state& s, const jp2_colour& colour) {
  switch (colour.get_space()) {
    case 0: set_bilevel(s, true); return true;
    case 15: set_bilevel(s, false); return true;
    case 16:
    case 17: return true;
    case 1:
      set_ycc(s, kVideoRange);
      set_tone_curves(s, kSrgbPrimaries, kGamma, kBeta);
      return true;
    case 3:
      set_ycc(s, kFullRange);
      // set_ycc is still needed to clear identity_a, although its matrix is not applied while this
      // flag is set.
      s.use_colour_transform = true;
      set_tone_curves(s, kCode3Primaries, kGamma, kBeta);
      return true;
    case 4:
      set_ycc(s, kVideoRange);
      set_tone_curves(s, kCode3Primaries, kGamma, kBeta);
      return true;
    case 9:
      set_ycc(s, kPhotoYcc);
      set_tone_curves(s, kSrgbPrimaries, kGamma, kBeta);
      return true;
    case 11:
    case 12:
      // On values centred on 0 a sign change is the complement: 0.2 is held as -0.3 and becomes
      // 0.3, that is 0.8.
      s.a = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
      s.identity_a = false;
      return true;
    case 13:
    case 18:
      set_ycc(s, kFullRange);
      s.use_colour_transform = true;
      return true;
    case kJp2CIELab: return set_lab(s, colour);
    case 20:
      // Stretches codes 0.375 to 0.875 over the nominal range: 0.375 is held as -0.125, and
      // (-0.125 - 0.125) * 2 = -0.5.
      std::fill(s.offsets, s.offsets + 3, -0.125);
      s.a = {2, 0, 0, 0, 2, 0, 0, 0, 2};
      s.identity_a = false;
      return true;
    case 21:
      set_tone_curves(s, kRommPrimaries, 1.8, 0);
      // Replaces the matrix just built for a D65 white with one for D50 and an adaptation. Linear
      // input tables stay valid, as they depend only on the gamma.
      s.b = multiply(multiply(srgb_inverse(), kAdaptation),
                     primaries_matrix(kRommPrimaries, kD50[0], kD50[1]));
      if (s.identity_b) {  // the tables were built for sRGB primaries: rebuild them linear
        s.identity_b = false;
        for (int i = 0; i < kTableSize; ++i) {
          s.input[0][size_t(i)] = table_value(source_decode(i * kStep, 1.8, 0));
        }
        fill_output_table(s);
      }
      return true;
    case 22:
    case 23:
      set_ycc(s, kVideoRange, true);
      set_tone_curves(s, kYpbprPrimaries, kGamma, kBeta);
      return true;
    case 24:
      set_ycc(s, kFullRange);
      for (int row = 0; row < 3; ++row) {
        s.a[size_t(3 * row + 1)] *= 2;
        s.a[size_t(3 * row + 2)] *= 2;
      }
      return true;
    case kJp2IccMonochrome:
    case kJp2IccRestricted:
    case kJp2IccAny: return set_icc(s, colour);
    default: return false;
  }
}

// floor(value × scale + 0.5), false when it leaves 32 bits.
bool fixed(double value, double scale, int32_t& out) {
  const double v = std::floor(value * scale + 0.5);
  // The negated test also rejects NaN, for which both comparisons are false.
  if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  out = int32_t(v);
  return true;
}

int16_t clamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

jp2_srgb_converter::jp2_srgb_converter() = default;
jp2_srgb_converter::~jp2_srgb_converter() = default;

bool jp2_srgb_converter::create(const jp2_colour& colour) {
  // Cleared first and assigned last, so a failure leaves the handle empty, not with the previous
  // or a half-built state.
  clear();
  if (!colour.exists()) return false;
  auto made = std::make_unique<state>();
  made->colours = colour.get_num_colours() < 3 ? 1 : 3;
  if (!set_up(*made, colour)) return false;
  // Offsets get 13 fraction bits like the rows, matrices 12, which the shifts in convert_colour
  // remove. One-colour states use only the direct table.
  if (made->colours == 3) {
    for (int i = 0; i < 3; ++i) {
      if (!fixed(made->offsets[i], 8192, made->fixed_offsets[i])) return false;
    }
    for (int i = 0; i < 9; ++i) {
      if (!fixed(made->a[size_t(i)], 4096, made->fixed_a[i]) ||
          !fixed(made->b[size_t(i)], 4096, made->fixed_b[i])) {
        return false;
      }
    }
  }
  state_ = std::move(made);
  return true;
}

void jp2_srgb_converter::clear() { state_.reset(); }

bool jp2_srgb_converter::conversion_needed() const {
  return state_ && (!state_->identity_a || !state_->linear || !state_->direct.empty());
}

bool jp2_srgb_converter::convert_grey(sample_line& row, int width) {
  if (!state_ || state_->colours != 1) return false;
  // No table means the grey needs no change, which counts as success with the row untouched.
  if (state_->direct.empty()) return true;
  if (width < 0) width = row.width();
  int16_t* samples = row.words16();
  for (int i = 0; i < width; ++i) samples[i] = lookup(state_->direct, samples[i]);
  return true;
}

bool jp2_srgb_converter::convert_colour(sample_line& row0, sample_line& row1, sample_line& row2,
                                        int width) {
  if (!state_ || state_->colours != 3) return false;
  const state& s = *state_;
  if (width < 0) width = row0.width();
  int16_t* rows[3] = {row0.words16(), row1.words16(), row2.words16()};
  if (s.use_colour_transform) {
    inverse_colour_transform(row0, row1, row2, width);
  } else if (!s.identity_a) {
    const int32_t* m = s.fixed_a;
    const int32_t* o = s.fixed_offsets;
    for (int i = 0; i < width; ++i) {
      // All three inputs are copied before a row is written, since each output may need them all.
      // The 2048 added below is half of 4096 and rounds the shift.
      const int64_t in[3] = {int64_t(rows[0][i]) + o[0], int64_t(rows[1][i]) + o[1],
                             int64_t(rows[2][i]) + o[2]};
      for (int c = 0; c < 3; ++c) {
        rows[c][i] = clamp16((m[3 * c] * in[0] + m[3 * c + 1] * in[1] + m[3 * c + 2] * in[2] + 2048) >> 12);
      }
    }
  }
  if (s.linear) return true;
  const std::vector<int16_t>* tables[3] = {&s.input[0], s.input[1].empty() ? &s.input[0] : &s.input[1],
                                           s.input[2].empty() ? &s.input[0] : &s.input[2]};
  if (s.identity_b) {
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < width; ++i) rows[c][i] = lookup(*tables[c], rows[c][i]);
    }
    return true;
  }
  const int32_t* m = s.fixed_b;
  for (int i = 0; i < width; ++i) {
    int64_t linear[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t v = rows[c][i] + 4096;
      // These tables hold linear light measured from 0, so a negative value needs only its sign
      // back, not the -8192 mirror of lookup.
      const int64_t magnitude = (*tables[c])[size_t(std::min(std::abs(v), kTableSize - 1))];
      linear[c] = v < 0 ? -magnitude : magnitude;
    }
    for (int c = 0; c < 3; ++c) {
      const int64_t r =
          (m[3 * c] * linear[0] + m[3 * c + 1] * linear[1] + m[3 * c + 2] * linear[2] + 2048) >> 12;
      // The shift has brought r back to table steps. Light above 1 stays at the last entry, and
      // negative light is mirrored about -0.5 as in lookup.
      rows[c][i] = r >= 0 ? s.output[size_t(std::min<int64_t>(r, kTableSize - 1))]
                          : int16_t(-8192 - s.output[size_t(std::min<int64_t>(-r, kTableSize - 1))]);
    }
  }
  return true;
}
