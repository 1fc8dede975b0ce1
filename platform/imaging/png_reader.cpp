// PNG through libpng: 1-bit images stay 1-bit, palettes and greys become
// 8-bit indexed, anything with alpha or a transparency chunk 32-bit ARGB,
// the rest 24-bit; 16-bit samples keep their high byte.
#include <png.h>

#include <csetjmp>

#include "platform/imaging/image_layout.h"

namespace kq {
namespace {

struct PngInputState {
  ImageInput* input;
  jmp_buf failure;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
  auto* state = static_cast<PngInputState*>(png_get_error_ptr(png));
  longjmp(state->failure, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep data, size_t size) {
  auto* state = static_cast<PngInputState*>(png_get_io_ptr(png));
  if (!state->input->ReadExactly(data, size)) png_error(png, "truncated");
}

// Sets libpng's transformations for the layout this image decodes to.
PixelFormat ChooseTransforms(png_structp png, png_infop info, std::vector<ARGB>* palette) {
  const int color_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_strip_16(png);
  if (transparency || (color_type & PNG_COLOR_MASK_ALPHA)) {
    png_set_expand(png);  // palettes and greys to samples, tRNS to alpha
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    return PixelFormat32bppARGB;
  }
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i) {
      palette->push_back(0xFF000000u | entries[i].red << 16 | entries[i].green << 8 |
                         entries[i].blue);
    }
    if (depth == 1) return PixelFormat1bppIndexed;
    png_set_packing(png);
    return PixelFormat8bppIndexed;
  }
  if (color_type == PNG_COLOR_TYPE_GRAY) {
    if (depth == 1) {
      *palette = {0xFF000000u, 0xFFFFFFFFu};
      return PixelFormat1bppIndexed;
    }
    png_set_expand_gray_1_2_4_to_8(png);
    for (ARGB grey = 0; grey < 256; ++grey) palette->push_back(0xFF000000u | grey * 0x010101u);
    return PixelFormat8bppIndexed;
  }
  png_set_bgr(png);
  return PixelFormat24bppRGB;
}

// Everything that touches libpng's jump point lives here, with no objects
// that need destruction between setjmp and a possible longjmp.
GpStatus Decode(png_structp png, png_infop info, PngInputState* state, ImageLayout* found,
                const ImageLayout& expected, const PixelRows* rows) {
  if (setjmp(state->failure)) return GpStatus::InvalidParameter;
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr);
  const GpStatus size_status = CheckImageSize(width, height);
  if (size_status != GpStatus::Ok) return size_status;
  found->width = width;
  found->height = height;
  found->format = ChooseTransforms(png, info, &found->palette);
  if (!rows) return GpStatus::Ok;
  if (!SameLayout(expected, *found)) return GpStatus::InvalidParameter;
  // Interlaced passes write into the same rows, each filling in more pixels.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) > rows->stride) return GpStatus::InvalidParameter;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows->Row(y), nullptr);
  }
  return GpStatus::Ok;
}

}  // namespace

GpStatus ReadPngImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows) {
  PngInputState state{&input, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!png) return GpStatus::OutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return GpStatus::OutOfMemory;
  }
  // Refused in the header, before any row buffer is allocated.
  png_set_user_limits(png, kMaxImageBytes / 4, kMaxImageBytes / 4);
  png_set_read_fn(png, &state, ReadPngBytes);
  ImageLayout found;
  const GpStatus status = Decode(png, info, &state, &found, *layout, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (status == GpStatus::Ok && !rows) *layout = std::move(found);
  return status;
}

}  // namespace kq
