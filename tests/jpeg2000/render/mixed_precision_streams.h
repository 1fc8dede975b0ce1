// Lossless code-streams whose components each have a precision and
// signedness of their own, 1 to 16 bits, made by opj_compress: from an
// ARGB 1555 BMP (5, 5, 5 and 1 bits), or from 8- or 16-bit samples whose
// level-shifted values are those of the wanted precision, SIZ then
// declaring that precision (the coded wavelet data are the same).
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kqtest {

struct ComponentForm {
  int bits = 8;
  bool is_signed = false;
};

struct MixedStream {
  std::string codestream;  // also written to `path`
  std::string path;
  int width = 0, height = 0;
  std::vector<ComponentForm> forms;
  // Per component, row by row, as declared (signed components signed).
  // Column 8 holds each component's largest value, column 9 its smallest.
  std::vector<std::vector<int>> samples;
};

// One, three or four components; `options` go to opj_compress.
MixedStream MakeMixedStream(const TempDir& dir, const std::vector<ComponentForm>& forms, int width,
                            int height, const std::vector<std::string>& options);
MixedStream MakeArgb1555Stream(const TempDir& dir, int width, int height,
                               const std::vector<std::string>& options);

}  // namespace kqtest
