// Uninstall's icon: the product's printer with a badge that takes away.
#include "install/art/motifs.h"
#include "install/art/picture_sets.h"

namespace kq_art {
namespace {

constexpr int kIconSize = 32;

Canvas UninstallIcon() {
  Canvas canvas(kIconSize, kIconSize, {0, 0, 0, 0});
  const Place place{0, 0, kIconSize / 100.0};
  DrawPrinter(canvas, place);
  DrawBadge(canvas, place, 72, 72, 22, {240, 110, 80}, {190, 40, 30}, BadgeMark::kMinus);
  return canvas;
}

}  // namespace

std::vector<PictureSpec> UninstallPictures() {
  return {{"kUninstallIconPicture", PictureSpec::kIcon, UninstallIcon}};
}

}  // namespace kq_art
