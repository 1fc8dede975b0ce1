/*
 * Maps a set's name to its picture list, matching the name exactly.
 */
#include "install/art/picture_sets.h"

namespace kq_art {

std::vector<PictureSpec> PicturesOfSet(std::string_view set) {
  if (set == "uninstall") return UninstallPictures();
  if (set == "setup") return SetupPictures();
  return {};
}

}  // namespace kq_art
