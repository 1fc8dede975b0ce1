// Finding an installed font face for a request by family name, weight,
// slant and character set, through fontconfig. Known Windows families find
// their metric-compatible faces ("Arial" gives Liberation Sans); no name
// gives the default sans face for the character set; when nothing fits, the
// fallback face (DejaVu Sans) answers, so a request never fails for want of
// a face while any font is installed.
#pragma once

#include <string>
#include <string_view>

namespace kq {

struct FaceFile {
  std::string path;  // empty when no font at all is installed
  int index = 0;     // within a collection
  std::string family;
};

// `weight` as GDI gives it (400 normal, 700 bold); `charset` a GDI character
// set (0 ANSI, 128 Shift-JIS, 129 Hangul, 134 GB2312, 136 Big5, ...).
FaceFile FindFace(std::string_view family, int weight, bool italic, int charset);

}  // namespace kq
