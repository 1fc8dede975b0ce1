/*
 * Saves 32-bit pixels as a PNG by way of a temporary file. WritePng checks the size, allocates one
 * row buffer and opens the temporary file, then WriteRows encodes into it row by row. Only after
 * encoding and closing have both succeeded does the rename put the picture at its final path.
 */
#include "platform/imaging/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kq {
namespace {

// libpng reports failure by longjmp; nothing with a destructor lives
// between setjmp and the calls that may jump.
bool WriteRows(FILE* file, const uint32_t* pixels, int width, int height, uint8_t* row) {
  // With no error handlers given, libpng's default one jumps to png_jmpbuf.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Later libpng failures land here as a second, nonzero return from setjmp, so this one branch
  // frees both structures.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Widening y first keeps the offset out of int range limits: row 49999 of a 50000-wide picture
    // starts at 2499950000.
    const uint32_t* in = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // A pixel 0xFF112233 becomes the bytes 0x11, 0x22, 0x33.
      row[3 * x] = static_cast<uint8_t>(in[x] >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(in[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = "an empty picture cannot be written to " + path;
    return false;
  }
  // Owned here rather than in WriteRows, so a jump there cannot bypass its destructor.
  std::vector<uint8_t> row(3 * static_cast<size_t>(width));
  const std::string partial = path + ".partial";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    *error = "cannot write " + partial + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteRows(file, pixels, width, height, row.data());
  // Closing flushes buffered data, so a full disk may show only now; the file is closed even when
  // encoding failed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    ::unlink(partial.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace kq
