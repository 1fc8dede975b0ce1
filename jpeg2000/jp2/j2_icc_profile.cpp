#include "jpeg2000/jp2/j2_icc_profile.h"

#include <cmath>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_codes.h"
#include "platform/core/byte_order.h"

namespace {

constexpr int kHeaderBytes = 128;
constexpr int kTagEntryBytes = 12;
// Type, reserved word, then a `curv' entry count or a `para' function type.
constexpr int64_t kCurveHeaderBytes = 12;
// Parameters of each `para' function type: g; g a b; g a b c; g a b c d;
// g a b c d e f.
constexpr int kParameterCounts[] = {1, 3, 4, 5, 7};
constexpr uint32_t kFunctionTypes = sizeof kParameterCounts / sizeof kParameterCounts[0];
// Gammas from 16 up (8.8 fixed point) leave nothing but black; real
// profiles stay near 1 to 3.
constexpr uint32_t kLargestGamma = 16 << 8;
// Colorants whose matrix is this close to singular map no colour space.
constexpr double kSmallestDeterminant = 1e-6;

const char kIncompleteHeader[] =
    "Embedded ICC profile in JP2 colour description box does not have a complete header.";
const char kTruncated[] =
    "Embedded ICC profile in JP2 colour description box appears to have been truncated!";

// Colours of the profile's data colour space, 0 for an unknown one.
int colours_of_space(uint32_t space) {
  switch (space) {
    case jp2_code("XYZ "):
    case jp2_code("Lab "):
    case jp2_code("Luv "):
    case jp2_code("YCbr"):
    case jp2_code("Yxy "):
    case jp2_code("RGB "):
    case jp2_code("HSV "):
    case jp2_code("HLS "):
    case jp2_code("CMY "):
      return 3;
    case jp2_code("GRAY"):
      return 1;
    case jp2_code("CMYK"):
      return 4;
    default:
      break;
  }
  // "2CLR" .. "9CLR" and "ACLR" .. "FCLR".
  if ((space & 0x00FFFFFF) == (jp2_code("0CLR") & 0x00FFFFFF)) {
    const int digit = int(space >> 24);
    if (digit >= '2' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  }
  return 0;
}

[[noreturn]] void reject(const char* reason) { throw unusable_icc_profile{reason}; }

// x^g where x is not negative; 0 below, where a real curve is 0 and a
// hostile one would give no real number.
double power(double x, double g) { return x >= 0 ? std::pow(x, g) : 0; }

// The `para' function of type `function` at x; p holds g, a, b, c, d, e, f.
// Below x = -b/a, the point where types 1 and 2 switch to their flat part,
// a x + b is negative for any real curve (a > 0), so power gives 0 there
// and no division by a hostile a = 0 is needed.
double parametric_value(uint32_t function, const double* p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (function) {
    case 0:
      return power(x, g);
    case 1:
      return power(a * x + b, g);
    case 2:
      return power(a * x + b, g) + c;
    case 3:
      return x >= d ? power(a * x + b, g) : c * x;
    default:
      return x >= d ? power(a * x + b, g) + e : c * x + f;
  }
}

// The `para' curve whose function type is at `field`, at `count` inputs from
// 0 to 1, clamped to 0 .. 1 (a NaN gives 0).
void fill_parametric(const uint8_t* field, float* values, int count) {
  const uint32_t function = LoadBigEndian16(field);
  double p[7] = {1, 1, 0, 0, 0, 0, 0};
  for (int k = 0; k < kParameterCounts[function]; ++k) {
    p[k] = double(int32_t(LoadBigEndian32(field + 4 + 4 * k))) / 65536.0;
  }
  const double step = 1.0 / double(count - 1);
  for (int i = 0; i < count; ++i) {
    const double value = parametric_value(function, p, double(i) * step);
    values[i] = value > 0 ? float(value < 1 ? value : 1) : 0.0F;
  }
}

}  // namespace

uint32_t j2_icc_profile::word_at(int64_t offset) const {
  return LoadBigEndian32(bytes.data() + offset);
}

void j2_icc_profile::parse(int bytes_read) {
  // The profile's own size field bounds everything read below, and may not
  // claim more than the box held.
  if (bytes_read < 4) reject(kIncompleteHeader);
  const uint32_t size = word_at(0);
  if (size < kHeaderBytes + 4) reject(kIncompleteHeader);
  if (size > uint32_t(bytes_read)) reject(kTruncated);
  length_ = int(size);

  const uint32_t device_class = word_at(12);
  input_class_ = device_class == jp2_code("scnr");
  display_class_ = device_class == jp2_code("mntr");
  num_colours_ = colours_of_space(word_at(16));
  if (num_colours_ == 0) {
    reject(
        "Unknown colour space signature found in embedded ICC profile within a JP2-family data "
        "source's colour description (colr) box.");
  }
  const uint32_t pcs = word_at(20);
  if (pcs != jp2_code("XYZ ") && pcs != jp2_code("Lab ")) {
    reject(
        "Unknown PCS signature found in embedded ICC profile within a JP2-family data source's "
        "colour description (colr) box.");
  }
  pcs_is_xyz_ = pcs == jp2_code("XYZ ");

  const uint32_t tag_count = word_at(kHeaderBytes);
  for (uint32_t t = 0; t < tag_count; ++t) {
    const int64_t entry = kHeaderBytes + 4 + int64_t(t) * kTagEntryBytes;
    if (entry + kTagEntryBytes > length_) reject(kTruncated);
    read_tag(word_at(entry), word_at(entry + 4), word_at(entry + 8));
  }
  check_completeness();
  check_values();
}

void j2_icc_profile::check_values() const {
  if (!usable()) return;
  for (int c = 0; c < num_colours_ && c < 3; ++c) {
    const int curve = curve_offsets_[c];
    if (curve == 0 || parametric_[c] || word_at(curve) != 1) continue;
    // A single entry is a gamma in 8.8 fixed point.
    const uint32_t gamma = uint32_t(bytes[curve + 4]) << 8 | bytes[curve + 5];
    if (gamma == 0 || gamma >= kLargestGamma) {
      reject(
          "Embedded ICC profile in JP2 colour description box has a tone curve whose gamma "
          "lies outside any usable range.");
    }
  }
  float matrix[9];
  if (!get_colorant_matrix(matrix)) return;
  const double determinant =
      double(matrix[0]) * (double(matrix[4]) * matrix[8] - double(matrix[5]) * matrix[7]) -
      double(matrix[1]) * (double(matrix[3]) * matrix[8] - double(matrix[5]) * matrix[6]) +
      double(matrix[2]) * (double(matrix[3]) * matrix[7] - double(matrix[4]) * matrix[6]);
  if (!(std::fabs(determinant) > kSmallestDeterminant)) {
    reject(
        "Embedded ICC profile in JP2 colour description box has colorants that do not span "
        "any colour space (zero or dependent primaries).");
  }
}

void j2_icc_profile::read_tag(uint32_t signature, uint32_t offset, uint32_t length) {
  int slot = -1;
  bool curve = true;
  switch (signature) {
    case jp2_code("kTRC"):
    case jp2_code("rTRC"):
      slot = 0;
      break;
    case jp2_code("gTRC"):
      slot = 1;
      break;
    case jp2_code("bTRC"):
      slot = 2;
      break;
    case jp2_code("rXYZ"):
    case jp2_code("gXYZ"):
    case jp2_code("bXYZ"):
      curve = false;
      slot = signature == jp2_code("rXYZ") ? 0 : signature == jp2_code("gXYZ") ? 1 : 2;
      break;
    default:
      return;
  }
  // Bounds in 64 bits: offset and length come straight from the file.
  const bool inside = int64_t(offset) + length <= length_;
  if (curve) {
    if (!inside) {
      reject("Illegal tag offset or length value supplied in the JP2 embedded icc profile.");
    }
    read_tone_curve(slot, offset, length);
  } else {
    if (!inside) {
      reject("Illegal tag offset or length value supplied in JP2 embedded icc profile.");
    }
    if (length < 20 || word_at(offset) != jp2_code("XYZ ")) {
      reject(
          "Did not find a valid `XYZ ' data type in the embedded ICC profile's colorant "
          "description tag.");
    }
    colorant_offsets_[slot] = int(offset) + 8;
  }
}

void j2_icc_profile::read_tone_curve(int slot, uint32_t offset, uint32_t length) {
  const char* const no_curve =
      "Did not find a valid `curv' data type in the embedded ICC profile's tone reproduction "
      "curve tag.";
  if (length < kCurveHeaderBytes) reject(no_curve);
  const uint32_t type = word_at(offset);
  const uint32_t field = word_at(int64_t(offset) + 8);
  // Writers pad tags to a multiple of 4 bytes: a tag may be longer than its
  // element, never shorter.
  if (type == jp2_code("curv")) {
    if (kCurveHeaderBytes + 2 * int64_t(field) > length) {
      reject(
          "The `curv' data type used to represent an embedded ICC profile's tone reproduction "
          "curve appears to have been truncated.");
    }
  } else if (type == jp2_code("para")) {
    const uint32_t function = field >> 16;
    if (function >= kFunctionTypes) {
      reject(
          "The `para' data type used to represent an embedded ICC profile's tone reproduction "
          "curve has an unknown function type.");
    }
    if (kCurveHeaderBytes + 4 * kParameterCounts[function] > length) {
      reject(
          "The `para' data type used to represent an embedded ICC profile's tone reproduction "
          "curve appears to have been truncated.");
    }
  } else {
    reject(no_curve);
  }
  parametric_[slot] = type == jp2_code("para");
  curve_offsets_[slot] = int(offset) + 8;
}

void j2_icc_profile::check_completeness() {
  curves_incomplete_ = false;
  for (int c = 0; c < num_colours_ && c < 3; ++c) {
    if (curve_offsets_[c] != 0) continue;
    if (input_class_) curves_incomplete_ = true;
    if (display_class_) {
      reject(
          "Embedded ICC profile in JP2 colour description box specifies a display profile, but "
          "does not contain a complete set of tone reproduction curves!  This condition is not "
          "compatible with any legal ICC profile.");
    }
  }
  if (num_colours_ != 3) return;
  for (int c = 0; c < 3; ++c) {
    if (colorant_offsets_[c] != 0) continue;
    if (input_class_) curves_incomplete_ = true;
    if (display_class_) {
      reject(
          "Embedded ICC profile in JP2 colour description box specifies a 3 colour display "
          "profile, but does not contain a complete set of primary colorant tags.");
    }
  }
}

bool j2_icc_profile::usable() const {
  return (input_class_ || display_class_) && !curves_incomplete_ && pcs_is_xyz_;
}

bool j2_icc_profile::get_tone_curve(int channel, float* values, int bits) const {
  if (channel < 0 || channel >= num_colours_ || (num_colours_ != 1 && num_colours_ != 3) ||
      !usable() || curve_offsets_[channel] == 0 || bits < 1 || bits > 24) {
    return false;
  }
  const int count = 1 << bits;
  const float step = 1.0F / float(count - 1);
  const int curve = curve_offsets_[channel];
  if (parametric_[channel]) {
    fill_parametric(bytes.data() + curve, values, count);
    return true;
  }
  const uint32_t entries = word_at(curve);
  const uint8_t* table = bytes.data() + curve + 4;
  auto entry = [table](uint32_t index) {
    return float(uint32_t(table[2 * index]) << 8 | table[2 * index + 1]) * 1.5259022e-05F;
  };
  if (entries == 0) {
    for (int i = 0; i < count; ++i) values[i] = float(i) * step;
  } else if (entries == 1) {
    const float gamma = float(uint32_t(table[0]) << 8 | table[1]) * (1.0F / 256.0F);
    for (int i = 0; i < count; ++i) values[i] = std::pow(float(i) * step, gamma);
  } else {
    // Linear interpolation between the entries, walked once.
    const float advance = float(entries - 1) / float(count - 1);
    uint32_t upper_index = 1;
    float lower = entry(0), upper = entry(1), t = 0.0F;
    for (int i = 0; i < count; ++i) {
      while (t > 1.0F) {
        t -= 1.0F;
        lower = upper;
        if (upper_index + 1 < entries) ++upper_index;
        upper = entry(upper_index);
      }
      values[i] = upper * t + (1.0F - t) * lower;
      t += advance;
    }
  }
  return true;
}

bool j2_icc_profile::get_colorant_matrix(float* matrix) const {
  if (num_colours_ != 3 || !usable()) return false;
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) {
      const int32_t value = int32_t(word_at(int64_t(colorant_offsets_[c]) + 4 * k));
      matrix[3 * k + c] = float(value) * (1.0F / 65536.0F);
    }
  }
  return true;
}
