// A picture that kq-art drew at build time: the bytes of its BMP file and
// its size.
#pragma once

#include <string_view>

namespace kq_art {

struct ArtPicture {
  std::string_view bmp;
  int width;
  int height;
};

}  // namespace kq_art
