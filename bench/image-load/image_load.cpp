// Loads one image file through LoadBitmapFile with the imaging library
// bound, as the image route does, and prints its size and a checksum of its
// pixels (so that no work can be skipped).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "graphics/load_bitmap_file.h"
#include "platform/text/wide_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_load FILE\n");
    return 2;
  }
  const std::optional<std::u16string> path = kq::WideFromUtf8(argv[1]);
  GdiplusBinding binding;
  GdiplusBinding::Bind(&binding);
  const std::unique_ptr<RasterBitmap> bitmap(
      path && binding.IsBound() ? LoadBitmapFile(path->c_str(), binding) : nullptr);
  if (!bitmap) {
    std::fprintf(stderr, "image_load: %s did not load\n", argv[1]);
    return 1;
  }
  uint32_t checksum = 0;
  const size_t row_bytes = static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetBitsPerPixel() / 8;
  for (int y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* row = bitmap->RowPointer(y);
    for (size_t x = 0; x < row_bytes; x += 64) checksum = checksum * 31 + row[x];
  }
  std::printf("%d x %d, %d bits, checksum %08x\n", bitmap->GetWidth(), bitmap->GetHeight(),
              bitmap->GetBitsPerPixel(), checksum);
  return 0;
}
