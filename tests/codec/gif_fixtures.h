// GIF files from independent writers, made once per test process: the
// Python imaging library (interlaced; animated with delays, disposal,
// transparency and local palettes), ImageMagick (interlaced; animated with
// offsets) and gifbuild (application, comment and plain-text blocks).
#pragma once

#include <string>
#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct NamedFile {
  std::string name;
  Bytes bytes;
};

// The second file is the imaging library's animated one.
const std::vector<NamedFile>& IndependentGifFiles();

}  // namespace kqtest
