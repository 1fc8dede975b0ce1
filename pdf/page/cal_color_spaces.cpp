/*
 * Loads the parameters of the CalGray, CalRGB and Lab colour spaces and converts their colours to
 * RGB. LoadFromArray fills the members from the parameter dictionary, and the const conversion
 * methods then read them; CalRGB and Lab go through XYZ and XyzToSrgb. Image lines are written as
 * three bytes per pixel in the order blue, green, red. The white and black points are stored, but
 * the conversions here do not use them.
 */
#include "pdf/page/cal_color_spaces.h"

#include <cmath>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/pdf_function.h"
#include "pdf/page/xyz_to_srgb.h"

namespace {

// The first `count` numbers of the dictionary's array `key`, when it has
// that many; false (values untouched) otherwise.
bool ReadNumbers(const PdfDictionary* dict, const char* key, float* values, size_t count) {
  const auto numbers = ReadFloats(dict->GetElement(key));
  // An array that is too short counts as absent, so the caller's defaults survive: a Range of
  // three numbers leaves -100 to 100 for both axes. Extra numbers are ignored.
  if (numbers.size() < count) return false;
  for (size_t i = 0; i < count; ++i) values[i] = numbers[i];
  return true;
}

const PdfDictionary* ParameterDict(const PdfArray* array) { return array->GetDict(1); }

}  // namespace

bool PdfCalGrayColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  r = g = b = components[0];
  return true;
}

// Only exact grays can be expressed; for other colours the component stays untouched.
bool PdfCalGrayColorSpace::SetRGB(float* components, float r, float g, float b) const {
  if (r != g || g != b) return false;
  components[0] = r;
  return true;
}

void PdfCalGrayColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                              int) const {
  // Each input byte becomes three output bytes, so the output must not overlap input that is still
  // to be read.
  for (int i = 0; i < pixels; ++i) {
    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
  }
}

bool PdfCalGrayColorSpace::LoadFromArray(PdfDocument*, const PdfArray* array) {
  const PdfDictionary* dict = ParameterDict(array);
  if (!dict) return false;
  ReadNumbers(dict, "WhitePoint", white_point_, 3);
  ReadNumbers(dict, "BlackPoint", black_point_, 3);
  gamma_ = dict->GetNumber("Gamma");
  // A gamma of 0 is replaced by 1.
  if (gamma_ == 0) gamma_ = 1;
  return true;
}

bool PdfCalRGBColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  float c[3] = {components[0], components[1], components[2]};
  if (has_gamma_) {
    for (int i = 0; i < 3; ++i) c[i] = std::pow(c[i], gamma_[i]);
  }
  if (!has_matrix_) {
    XyzToSrgb(c[0], c[1], c[2], r, g, b);
    return true;
  }
  const float* m = matrix_;
  // The matrix holds the XYZ values of one component after another: the components 1, 0, 0 give X
  // = m[0], Y = m[1], Z = m[2].
  XyzToSrgb(c[0] * m[0] + c[1] * m[3] + c[2] * m[6], c[0] * m[1] + c[1] * m[4] + c[2] * m[7],
            c[0] * m[2] + c[1] * m[5] + c[2] * m[8], r, g, b);
  return true;
}

bool PdfCalRGBColorSpace::SetRGB(float* components, float r, float g, float b) const {
  components[0] = r;
  components[1] = g;
  components[2] = b;
  return true;
}

// Swaps red and blue without applying gamma or matrix, and works in place.
void PdfCalRGBColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                             int) const {
  for (int i = 0; i < pixels; ++i) {
    const uint8_t red = in[3 * i];  // read first: `in` may be `out`
    out[3 * i + 1] = in[3 * i + 1];
    out[3 * i] = in[3 * i + 2];
    out[3 * i + 2] = red;
  }
}

bool PdfCalRGBColorSpace::LoadFromArray(PdfDocument*, const PdfArray* array) {
  const PdfDictionary* dict = ParameterDict(array);
  if (!dict) return false;
  ReadNumbers(dict, "WhitePoint", white_point_, 3);
  ReadNumbers(dict, "BlackPoint", black_point_, 3);
  // The flags are set only for complete arrays, so GetRGB skips a step whose numbers are missing.
  has_gamma_ = ReadNumbers(dict, "Gamma", gamma_, 3);
  has_matrix_ = ReadNumbers(dict, "Matrix", matrix_, 9);
  return true;
}

void PdfLabColorSpace::GetDefaultValue(int index, float& value, float& min, float& max) const {
  if (index == 0) {
    min = 0;
    max = 100;
  } else {
    min = range_[index == 1 ? 0 : 2];
    max = range_[index == 1 ? 1 : 3];
  }
  // The default is 0 moved into the range: -100 to 100 gives 0, 10 to 50 gives 10, and -50 to -10
  // gives -10.
  value = 0 < min ? min : (0 > max ? max : 0);
}

bool PdfLabColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  // The factors are 1/116, 1/500 and 1/200. Below about 6/29 the cube gives way to a straight
  // line, which avoids a steep curve near black. The factors 0.957 and 1.0889 scale X and Z to the
  // white: L = 100 with a = b = 0 gives XYZ of about 0.957, 1, 1.0889.
  const double ly = (components[0] + 16.0) * 0.00862069;
  const double lx = ly + components[1] * 0.002;
  const double lz = ly - components[2] * 0.005;
  const double x = lx >= 0.2069 ? lx * lx * lx * 0.957 : (lx - 0.1379) * 0.12289794;
  const double y = ly >= 0.2069 ? ly * ly * ly : (ly - 0.1379) * 0.12842;
  const double z = lz >= 0.2069 ? lz * lz * lz * 1.0889 : (lz - 0.1379) * 0.13983653;
  XyzToSrgb(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), r, g, b);
  return true;
}

void PdfLabColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                          int) const {
  for (int i = 0; i < pixels; ++i) {
    // A lightness byte of 255 stands for 100, and a byte of 128 on the other two axes for 0;
    // range_ is not applied.
    const float lab[3] = {in[3 * i] * 100.0f / 255, in[3 * i + 1] - 128.0f,
                          in[3 * i + 2] - 128.0f};
    float r = 0, g = 0, b = 0;
    GetRGB(lab, r, g, b);
    out[3 * i] = ComponentToByte(b);
    out[3 * i + 1] = ComponentToByte(g);
    out[3 * i + 2] = ComponentToByte(r);
  }
}

bool PdfLabColorSpace::LoadFromArray(PdfDocument*, const PdfArray* array) {
  const PdfDictionary* dict = ParameterDict(array);
  if (!dict) return false;
  ReadNumbers(dict, "WhitePoint", white_point_, 3);
  ReadNumbers(dict, "BlackPoint", black_point_, 3);
  ReadNumbers(dict, "Range", range_, 4);
  return true;
}
