/*
 * Turns a canvas into BMP bytes by appending to a string: both encoders take the common header
 * fields from Headers, then write the pixels from the bottom row up, blue first. The opaque form
 * blends each pixel with white and pads its rows; the alpha form adds channel masks and keeps the
 * colours unblended.
 */
#include "install/art/bmp_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kq_art {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kPixelsPerMetre = 3780;  // 96 dpi

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Clamps before rounding, since a value outside 0 to 255 would not survive the cast to a byte;
// 127.5 becomes 128.
uint8_t Channel(double value) {
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Writes 14 + 40 bytes. For the 108-byte header the caller must append the other 68 before any
// pixel, as data_offset already counts them.
std::string Headers(const Canvas& canvas, uint32_t header_size, int bits, uint32_t row_bytes) {
  const uint32_t image_size = row_bytes * static_cast<uint32_t>(canvas.height());
  const uint32_t data_offset = kFileHeaderSize + header_size;
  std::string out;
  out += "BM";
  Put32(out, data_offset + image_size);
  Put32(out, 0);
  Put32(out, data_offset);
  Put32(out, header_size);
  Put32(out, static_cast<uint32_t>(canvas.width()));
  // A positive height declares the rows bottom-up, which is why both encoders count y down.
  Put32(out, static_cast<uint32_t>(canvas.height()));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, header_size == kV4HeaderSize ? kBitFields : 0);
  Put32(out, image_size);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, 0);
  Put32(out, 0);
  return out;
}

}  // namespace

std::string EncodeOpaqueBmp(const Canvas& canvas) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const uint32_t row_bytes = (static_cast<uint32_t>(canvas.width()) * 3 + 3) / 4 * 4;
  std::string out = Headers(canvas, kInfoHeaderSize, 24, row_bytes);
  const Colour white = {255, 255, 255, 1};
  for (int y = canvas.height() - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < canvas.width(); ++x) {
      const Colour& pixel = canvas.At(x, y);
      // Black with alpha 0.25 gives 191.25 in each channel, written as 191.
      const Colour shown = Mix(white, WithAlpha(pixel, 1), pixel.alpha);
      out += static_cast<char>(Channel(shown.blue));
      out += static_cast<char>(Channel(shown.green));
      out += static_cast<char>(Channel(shown.red));
    }
    out.append(start + row_bytes - out.size(), '\0');
  }
  return out;
}

std::string EncodeAlphaBmp(const Canvas& canvas) {
  const uint32_t row_bytes = static_cast<uint32_t>(canvas.width()) * 4;
  std::string out = Headers(canvas, kV4HeaderSize, 32, row_bytes);
  Put32(out, 0x00FF0000);  // red
  Put32(out, 0x0000FF00);  // green
  Put32(out, 0x000000FF);  // blue
  Put32(out, 0xFF000000);  // alpha
  Put32(out, 0x73524742);  // "sRGB", as bytes "BGRs"
  // 60 header bytes are out by now, so 48 zeros fill the rest of the 108.
  out.append(kV4HeaderSize - (out.size() - kFileHeaderSize), '\0');
  for (int y = canvas.height() - 1; y >= 0; --y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const Colour& pixel = canvas.At(x, y);
      out += static_cast<char>(Channel(pixel.blue));
      out += static_cast<char>(Channel(pixel.green));
      out += static_cast<char>(Channel(pixel.red));
      out += static_cast<char>(Channel(pixel.alpha * 255));
    }
  }
  return out;
}

}  // namespace kq_art
