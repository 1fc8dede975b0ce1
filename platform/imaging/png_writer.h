// Pictures written as PNG files through libpng, for people and tests to
// look at.
#pragma once

#include <cstdint>
#include <string>

namespace kq {

// Writes 0xAARRGGBB pixels (alpha ignored), row after row, as an 8-bit RGB
// PNG. The file is written beside `path` and renamed over it, so a reader
// sees the old picture or the new one, never half of one. False with a
// message on failure.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error);

}  // namespace kq
