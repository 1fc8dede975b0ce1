// A finished canvas as the bytes of a BMP file, as resources hold them.
#pragma once

#include <string>

#include "install/art/canvas.h"

namespace kq_art {

// 24 bits per pixel, bottom-up; what is left uncovered comes out white.
std::string EncodeOpaqueBmp(const Canvas& canvas);
// 32 bits per pixel with an alpha channel (a 108-byte header with bit
// fields), bottom-up: the form of an icon with smooth edges.
std::string EncodeAlphaBmp(const Canvas& canvas);

}  // namespace kq_art
