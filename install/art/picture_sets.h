// The pictures each program holds as resources, by set: how each is
// drawn, the name its bytes take in the generated source, and its form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/art/canvas.h"

namespace kq_art {

struct PictureSpec {
  std::string constant;  // the C++ name of its bytes, "kUninstallIcon"
  enum Form { kBitmap, kIcon } form;
  Canvas (*draw)();
};

// "uninstall" and "setup"; empty for another name.
std::vector<PictureSpec> PicturesOfSet(std::string_view set);

std::vector<PictureSpec> UninstallPictures();
std::vector<PictureSpec> SetupPictures();

}  // namespace kq_art
