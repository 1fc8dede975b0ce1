// Icons of the program's resources: one handle per resource, its picture
// decoded once, drawn with its alpha channel so that the corners show what
// lies below.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/gdi/drawing_session.h"
#include "platform/imaging/image_layout.h"
#include "platform/user/resources.h"

namespace kq {
namespace {

// Pixels as 0xAARRGGBB, top-down; empty for a resource without a picture
// or one that is no readable BMP.
struct IconPicture {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// Reads the BMP twice: first without rows, to learn its size and format, then from the start again
// into a buffer of that size. Every failure gives back an empty picture, which DrawIconEx takes as
// the sign to draw a plate.
IconPicture DecodePicture(std::string_view bmp) {
  IconPicture picture;
  // fmemopen wants a non-const pointer, but with mode "rb" the stream only reads, so the
  // resource's bytes stay as they are.
  FILE* file = bmp.empty() ? nullptr : fmemopen(const_cast<char*>(bmp.data()), bmp.size(), "rb");
  if (!file) return picture;
  const std::unique_ptr<ImageInput> input = FileImageInput(file);
  ImageLayout layout;
  // The rows below are laid out with 4 bytes a pixel, so a picture of another format is left empty
  // instead of being read into them.
  if (ReadBmpImage(*input, &layout, nullptr) != GpStatus::Ok ||
      layout.format != PixelFormat32bppARGB || !input->Rewind()) {
    return picture;
  }
  // The product is taken in size_t. A 32 × 32 picture gets 1024 pixels, with rows 128 bytes apart.
  std::vector<uint32_t> pixels(size_t{layout.width} * layout.height);
  const PixelRows rows{reinterpret_cast<uint8_t*>(pixels.data()), size_t{layout.width} * 4};
  if (ReadBmpImage(*input, &layout, &rows) != GpStatus::Ok) return picture;
  // The fields are filled only after the second read has succeeded, so a picture is either
  // complete or empty.
  picture.pixels = std::move(pixels);
  picture.width = static_cast<int>(layout.width);
  picture.height = static_cast<int>(layout.height);
  return picture;
}

// The picture is decoded in the constructor and both members are const, so DrawIconEx can read
// them without holding icons_mutex.
class IconObject : public HandleObject {
 public:
  explicit IconObject(const IconResource& icon)
      : size(icon.size), picture(DecodePicture(icon.bmp)) {}
  const int size;
  const IconPicture picture;
};

std::mutex icons_mutex;
// The key is the resource's address, so the one-handle rule rests on FindIconResource giving the
// same address for the same resource. Nothing here takes entries out again.
std::map<const IconResource*, HICON> loaded_icons;  // guarded by icons_mutex

// The picture's pixels that fall on one pixel of a drawing `width` ×
// `height`, averaged with their alpha as weight.
uint32_t SamplePicture(const IconPicture& picture, int x, int y, int width, int height,
                       uint32_t* alpha) {
  // Source columns from left up to, not including, right. A 32-wide picture drawn 16 wide gives
  // column 3 the source columns 6 and 7. Drawn 64 wide, column 4 would get the empty range 2 to 2;
  // the max makes it 2 to 3, so count below cannot be zero.
  const int left = x * picture.width / width;
  const int right = std::max(left + 1, (x + 1) * picture.width / width);
  const int top = y * picture.height / height;
  const int bottom = std::max(top + 1, (y + 1) * picture.height / height);
  uint64_t sums[4] = {};
  for (int sy = top; sy < bottom; ++sy) {
    for (int sx = left; sx < right; ++sx) {
      const uint32_t pixel = picture.pixels[size_t(sy) * picture.width + sx];
      const uint32_t a = pixel >> 24;
      // Weighting by alpha keeps the colour of transparent pixels out of the edges. One opaque red
      // pixel beside a transparent black one gives red (65025 + 127) / 255 = 255 with alpha (255 +
      // 1) / 2 = 128: full red at half strength, not dark red.
      for (int channel = 0; channel < 3; ++channel)
        sums[channel] += (pixel >> (8 * channel) & 0xFF) * a;
      sums[3] += a;
    }
  }
  const uint64_t count = uint64_t(right - left) * (bottom - top);
  *alpha = static_cast<uint32_t>((sums[3] + count / 2) / count);
  // With no alpha at all the colour division below would be by zero. *alpha is already 0 here, and
  // the caller skips such a pixel.
  if (sums[3] == 0) return 0;
  uint32_t colour = 0xFF000000u;
  for (int channel = 0; channel < 3; ++channel) {
    colour |= static_cast<uint32_t>((sums[channel] + sums[3] / 2) / sums[3]) << (8 * channel);
  }
  return colour;
}

// Where an icon has no picture, a plain plate marks its place.
void DrawPlate(Drawing& drawing, int x, int y, int width, int height) {
  // The white area goes over the blue one and leaves a blue border. At 32 × 32 the inset is 32 * 3
  // / 16 = 6, so 20 × 20 pixels become white.
  const int inset_x = width * 3 / 16;
  const int inset_y = height * 3 / 16;
  drawing.Fill({x, y, x + width, y + height}, PixelOf(RGB(40, 90, 170)));
  drawing.Fill({x + inset_x, y + inset_y, x + width - inset_x, y + height - inset_y},
               PixelOf(RGB(255, 255, 255)));
}

}  // namespace
}  // namespace kq

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  // Only integer names are looked up; a null or a string name ends in the same error as an id that
  // is not found.
  const kq::IconResource* icon =
      name && IS_INTRESOURCE(name)
          ? kq::FindIconResource(instance, static_cast<int>(reinterpret_cast<uintptr_t>(name)))
          : nullptr;
  if (!icon) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Held from the lookup to the registration, so two threads loading the same icon at once cannot
  // each make a handle.
  std::lock_guard<std::mutex> lock(kq::icons_mutex);
  // operator[] adds an empty entry for a new resource, and the reference lets the assignment below
  // fill it in place.
  HICON& handle = kq::loaded_icons[icon];
  if (!handle)
    handle = static_cast<HICON>(kq::RegisterHandle(std::make_shared<kq::IconObject>(*icon)));
  return handle;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  const auto object = kq::LookupHandleOf<kq::IconObject>(icon);
  // Both bits of DI_NORMAL must be set, so drawing the image or the mask alone is refused. The
  // error tells a bad icon handle from bad arguments.
  if (!object || (flags & DI_NORMAL) != DI_NORMAL || width < 0 || height < 0) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Zero means the icon's own size, separately for each direction; DrawIcon relies on this by
  // passing 0 for both.
  if (width == 0) width = object->size;
  if (height == 0) height = object->size;
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  // A context that opened but has nothing to draw on counts as success.
  if (!drawing.has_target) return TRUE;
  const kq::IconPicture& picture = object->picture;
  if (picture.pixels.empty()) {
    kq::DrawPlate(drawing, x, y, width, height);
    return TRUE;
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      uint32_t alpha = 0;
      const uint32_t colour = kq::SamplePicture(picture, column, row, width, height, &alpha);
      // The averaged alpha goes to Mix as the strength of the colour, so partly covered edge
      // pixels blend with what is already there.
      if (alpha) drawing.target.Mix(x + column, y + row, colour, alpha);
    }
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
