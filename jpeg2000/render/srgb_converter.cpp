#include "jpeg2000/render/srgb_converter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/jp2/j2_colour.h"

// Offsets are added to the inputs, then matrix A mixes them; a direct table
// maps grey and bi-level samples.
struct jp2_srgb_converter::state {
  int colours = 0;
  bool identity = true;
  double offsets[3] = {0, 0, 0};
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t fixed_offsets[3] = {0, 0, 0};
  int32_t fixed_matrix[9] = {};
  std::vector<int16_t> direct;  // 8192 entries when present
};

namespace {

enum Space {
  kBilevel = 0,
  kCmy = 11,
  kCmyk = 12,
  kYcck = 13,
  kBilevel2 = 15,
  kSrgb = 16,
  kGrey = 17,
  kSycc = 18,
  kEsrgb = 20,
  kEsycc = 24
};

// The luminance and colour-difference matrix with offsets 0 and
// excursions 1.
void set_ycc(jp2_srgb_converter::state& s) {
  const double m[9] = {1, 0, 1.402, 1, -0.3441362862010222, -0.7141362862010222, 1, 1.772, 0};
  std::copy(m, m + 9, s.matrix);
  s.offsets[0] = 0;
  s.offsets[1] = s.offsets[2] = 0;
  s.identity = false;
}

void set_bilevel(jp2_srgb_converter::state& s, bool white_first) {
  s.direct.assign(8192, 0);
  std::fill(s.direct.begin(), s.direct.begin() + 4096, int16_t(white_first ? 4095 : -4096));
  std::fill(s.direct.begin() + 4096, s.direct.end(), int16_t(white_first ? -4096 : 4095));
}

// False when the space cannot be converted here.
bool set_up(jp2_srgb_converter::state& s, int space) {
  switch (space) {
    case kBilevel: set_bilevel(s, true); return true;
    case kBilevel2: set_bilevel(s, false); return true;
    case kSrgb:
    case kGrey: return true;
    case kCmy:
    case kCmyk:
      s.matrix[0] = s.matrix[4] = s.matrix[8] = -1;
      s.identity = false;
      return true;
    case kYcck:
    case kSycc: set_ycc(s); return true;
    case kEsrgb:
      std::fill(s.offsets, s.offsets + 3, -0.125);
      s.matrix[0] = s.matrix[4] = s.matrix[8] = 2;
      s.identity = false;
      return true;
    case kEsycc:
      set_ycc(s);
      for (int row = 0; row < 3; ++row) {
        s.matrix[3 * row + 1] *= 2;
        s.matrix[3 * row + 2] *= 2;
      }
      return true;
    default: return false;
  }
}

int32_t fixed(double value, double scale) { return int32_t(std::floor(value * scale + 0.5)); }

int16_t clamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

jp2_srgb_converter::jp2_srgb_converter() = default;
jp2_srgb_converter::~jp2_srgb_converter() = default;

bool jp2_srgb_converter::create(const jp2_colour& colour) {
  clear();
  if (!colour.exists()) return false;
  auto made = std::make_unique<state>();
  made->colours = colour.get_num_colours() < 3 ? 1 : 3;
  if (!set_up(*made, colour.get_space())) return false;
  if (made->colours == 3) {
    for (int i = 0; i < 3; ++i) made->fixed_offsets[i] = fixed(made->offsets[i], 8192);
    for (int i = 0; i < 9; ++i) made->fixed_matrix[i] = fixed(made->matrix[i], 4096);
  }
  state_ = std::move(made);
  return true;
}

void jp2_srgb_converter::clear() { state_.reset(); }

bool jp2_srgb_converter::conversion_needed() const {
  return state_ && (!state_->identity || !state_->direct.empty());
}

bool jp2_srgb_converter::convert_grey(sample_line& row, int width) {
  if (!state_ || state_->colours != 1) return false;
  if (state_->direct.empty()) return true;
  if (width < 0) width = row.width();
  int16_t* samples = row.words16();
  for (int i = 0; i < width; ++i) samples[i] = state_->direct[size_t(std::clamp(samples[i] + 4096, 0, 8191))];
  return true;
}

bool jp2_srgb_converter::convert_colour(sample_line& row0, sample_line& row1, sample_line& row2,
                                        int width) {
  if (!state_ || state_->colours != 3) return false;
  if (state_->identity) return true;
  if (width < 0) width = row0.width();
  int16_t* rows[3] = {row0.words16(), row1.words16(), row2.words16()};
  const int32_t* m = state_->fixed_matrix;
  const int32_t* o = state_->fixed_offsets;
  for (int i = 0; i < width; ++i) {
    const int64_t in[3] = {int64_t(rows[0][i]) + o[0], int64_t(rows[1][i]) + o[1],
                           int64_t(rows[2][i]) + o[2]};
    for (int c = 0; c < 3; ++c) {
      rows[c][i] = clamp16((m[3 * c] * in[0] + m[3 * c + 1] * in[1] + m[3 * c + 2] * in[2] + 2048) >> 12);
    }
  }
  return true;
}
