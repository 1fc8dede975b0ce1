/*
 * Makes synthetic pixels and carries them into bitmaps or JPEG data, then turns JPEG data back
 * into pixels for comparison. The in-process path sets up libjpeg's error handling in an outer
 * function and makes the libjpeg calls in an inner one. A fatal error jumps back into the inner
 * function, which returns false, and the outer one throws. The djpeg path runs a separate program
 * and parses the PNM it prints. Reading quantisation tables uses the same decompression path as
 * reading pixels.
 */
#include "tests/codec/jpeg_fixtures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// The manager must stay the first member: libjpeg knows only its address, and JumpBack casts that
// address back to the whole struct.
struct Errors {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that its error_exit never returns. The jump lands in the setjmp of the Run
// function that is still active, which then sees 1.
[[noreturn]] void JumpBack(j_common_ptr info) {
  longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// Replaces the handler for warnings and trace messages, so damaged or short data that libjpeg can
// recover from decodes without printing.
void Silent(j_common_ptr, int) {}

// The libjpeg calls, with nothing that needs destruction after setjmp.
bool RunCompress(jpeg_compress_struct* info, Errors* errors, const uint8_t* pixels, int width,
                 int height, int components, const LibjpegOptions* options, unsigned char** out,
                 unsigned long* out_size, const uint8_t* comment) {
  // Set before the first libjpeg call, since creation can fail too. Destroying is allowed even
  // then, because the caller zeroed the struct.
  if (setjmp(errors->jump)) {
    jpeg_destroy_compress(info);
    return false;
  }
  jpeg_create_compress(info);
  jpeg_mem_dest(info, out, out_size);
  info->image_width = JDIMENSION(width);
  info->image_height = JDIMENSION(height);
  info->input_components = components;
  // jpeg_set_defaults picks the stored colour space from this, so it comes first; an explicit
  // colour space and the quality then override the defaults.
  info->in_color_space = options->in_color_space;
  jpeg_set_defaults(info);
  if (options->jpeg_color_space != JCS_UNKNOWN)
    jpeg_set_colorspace(info, options->jpeg_color_space);
  jpeg_set_quality(info, options->quality, TRUE);
  if (options->progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  // libjpeg accepts extra markers only between the start of compression and the first row.
  if (options->comment_size) {
    jpeg_write_marker(info, JPEG_COM, comment, unsigned(options->comment_size));
  }
  const size_t row_bytes = size_t(width) * components;
  // jpeg_write_scanlines advances next_scanline itself, which moves both the loop and the row
  // address.
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels) + info->next_scanline * row_bytes;
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  jpeg_destroy_compress(info);
  return true;
}

bool RunDecompress(jpeg_decompress_struct* info, Errors* errors, const Bytes* jpeg,
                   J_COLOR_SPACE out_color_space, JpegImage* image,
                   std::vector<std::array<uint16_t, 64>>* tables) {
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, jpeg->data(), jpeg->size());
  jpeg_read_header(info, TRUE);
  // Empty slots are skipped, so an index in the result counts the tables found and is not a slot
  // number. The 64 values are in natural order, not the file's zigzag order.
  if (tables) {
    for (JQUANT_TBL* table : info->quant_tbl_ptrs) {
      if (!table) continue;
      tables->emplace_back();
      for (int i = 0; i < 64; i++) tables->back()[i] = table->quantval[i];
    }
  }
  // Reading the header chooses a default output space, so the override goes after it and before
  // decompression starts.
  if (out_color_space != JCS_UNKNOWN) info->out_color_space = out_color_space;
  jpeg_start_decompress(info);
  image->width = int(info->output_width);
  image->height = int(info->output_height);
  image->components = info->output_components;
  image->pixels.resize(size_t(image->width) * image->height * image->components);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row =
        image->pixels.data() + size_t(info->output_scanline) * image->width * image->components;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

// The image and the error state live in this frame, outside the function the jump returns to, so
// their destructors run normally.
JpegImage Decompress(const Bytes& jpeg, J_COLOR_SPACE out_color_space,
                     std::vector<std::array<uint16_t, 64>>* tables) {
  jpeg_decompress_struct info = {};
  Errors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpBack;
  errors.manager.emit_message = Silent;
  JpegImage image;
  if (!RunDecompress(&info, &errors, &jpeg, out_color_space, &image, tables)) {
    throw std::runtime_error("libjpeg cannot decompress the test image");
  }
  return image;
}

// The next number of a PNM header (comments are not written by djpeg).
int PnmNumber(const std::string& text, size_t* at) {
  while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) ++*at;
  size_t end = *at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) end++;
  // With no digits at this place std::stoi throws, so a cut-off header ends in an exception too.
  const int value = std::stoi(text.substr(*at, end - *at));
  *at = end;
  return value;
}

}  // namespace

// One random number is drawn per component, in row order, so the same arguments give the same
// pixels.
Bytes PhotoPixels(int width, int height, int components, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels(size_t(width) * height * components);
  // The added 1 keeps the radius above zero for the division below, even in a one-pixel image.
  const double cx = width * 0.6, cy = height * 0.4, radius = std::min(width, height) * 0.3 + 1;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const double dx = x - cx, dy = y - cy;
      const double disc = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy) / radius);
      // Cells of 37 × 29 pixels are brightened when their column and row numbers add up to a
      // multiple of 5: along the top, x 0 to 36, then again from x 185.
      const bool edge = (x / 37 + y / 29) % 5 == 0;
      for (int c = 0; c < components; c++) {
        // At x 100 of 200 with three components, the horizontal ramp adds 25, 50 and 75. The noise
        // lies between -4 and 4.
        double value = 40 + 150.0 * x / std::max(width, 1) * (c + 1) / components +
                       60.0 * y / std::max(height, 1) + 80 * disc * (c == 1 ? -1 : 1) +
                       (edge ? 25 : 0) + int(random() % 9) - 4;
        pixels[(size_t(y) * width + x) * components + c] =
            uint8_t(std::lround(std::clamp(value, 0.0, 255.0)));
      }
    }
  }
  return pixels;
}

std::unique_ptr<RasterBitmap> BitmapOf(const Bytes& pixels, int width, int height, int format) {
  auto bitmap = std::make_unique<RasterBitmap>();
  if (!bitmap->Allocate(width, height, format)) throw std::runtime_error("no bitmap");
  const int bytes = FormatBitsPerPixel(format) / 8;
  for (int y = 0; y < height; y++) {
    uint8_t* row = bitmap->RowPointer(y);
    for (int x = 0; x < width; x++) {
      if (bytes == 1) {
        row[x] = pixels[size_t(y) * width + x];
        continue;
      }
      // Colour input has 3 bytes a pixel even when the bitmap has 4, so the two offsets use
      // different strides.
      const uint8_t* rgb = &pixels[(size_t(y) * width + x) * 3];
      uint8_t* bgr = row + size_t(x) * bytes;
      bgr[0] = rgb[2];
      bgr[1] = rgb[1];
      bgr[2] = rgb[0];
      if (bytes == 4) bgr[3] = 0x5A;
    }
  }
  return bitmap;
}

Bytes LibjpegCompress(const Bytes& pixels, int width, int height, int components,
                      const LibjpegOptions& options) {
  jpeg_compress_struct info = {};
  Errors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpBack;
  errors.manager.emit_message = Silent;
  const Bytes comment(options.comment_size, 'c');
  // A null buffer makes jpeg_mem_dest allocate with malloc and grow as needed. The result belongs
  // to the caller, hence the copy and the free below.
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const bool ok = RunCompress(&info, &errors, pixels.data(), width, height, components, &options,
                              &out, &out_size, comment.data());
  Bytes jpeg = ok && out ? Bytes(out, out + out_size) : Bytes();
  std::free(out);
  if (!ok) throw std::runtime_error("libjpeg cannot compress the test image");
  return jpeg;
}

JpegImage LibjpegDecompress(const Bytes& jpeg, J_COLOR_SPACE out_color_space) {
  return Decompress(jpeg, out_color_space, nullptr);
}

std::vector<std::array<uint16_t, 64>> QuantTables(const Bytes& jpeg) {
  std::vector<std::array<uint16_t, 64>> tables;
  Decompress(jpeg, JCS_UNKNOWN, &tables);
  return tables;
}

JpegImage Djpeg(const Bytes& jpeg, int scale_denom) {
  const std::string djpeg = FindOnPath("djpeg");
  if (djpeg.empty()) throw std::runtime_error("djpeg is not installed (libjpeg-turbo-progs)");
  ProcessOptions options;
  options.input.assign(jpeg.begin(), jpeg.end());
  const ProcessResult result =
      RunProgram(djpeg, {"-pnm", "-scale", "1/" + std::to_string(scale_denom)}, options);
  if (!result.ExitedWith(0)) throw std::runtime_error("djpeg failed: " + result.err);
  const std::string& pnm = result.out;
  JpegImage image;
  if (pnm.size() < 2 || pnm[0] != 'P' || (pnm[1] != '5' && pnm[1] != '6')) {
    throw std::runtime_error("djpeg wrote no PGM or PPM");
  }
  image.components = pnm[1] == '5' ? 1 : 3;
  // In "P6", newline, "48 40", newline, "255", newline, the three numbers leave the position at 12
  // and the pixels start at 13.
  size_t at = 2;
  image.width = PnmNumber(pnm, &at);
  image.height = PnmNumber(pnm, &at);
  PnmNumber(pnm, &at);  // maximum value
  at++;                 // the one white-space byte before the pixels
  image.pixels.assign(pnm.begin() + long(at), pnm.end());
  return image;
}

double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

}  // namespace kqtest
