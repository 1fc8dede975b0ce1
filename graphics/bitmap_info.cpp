// Bridges between bitmaps and device-independent bitmap headers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/raster_bitmap.h"

namespace {

// 0 covers both the depths that store colours directly and those not supported, such as 4, so
// BitmapFromInfo has to test for 24 and 32 separately.
int ColorTableSize(int bits_per_pixel) {
  if (bits_per_pixel == 1) return 2;
  if (bits_per_pixel == 8) return 256;
  return 0;
}

// The colour table that follows the header, as many entries as the depth has.
const RGBQUAD* ColorTable(const BITMAPINFO* info) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) +
                                          sizeof(BITMAPINFOHEADER));
}
RGBQUAD* ColorTable(BITMAPINFO* info) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER));
}

}  // namespace

BITMAPINFO* MakeBitmapInfo(const RasterSource& bitmap, size_t* size) {
  int colors = ColorTableSize(bitmap.GetBitsPerPixel());
  size_t block_size = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
  // Never shorter than the declared structure, whose colour table has one entry.
  size_t allocated = std::max(block_size, sizeof(BITMAPINFO));
  auto* info = static_cast<BITMAPINFO*>(MemAllocEx(allocated, kMemMayFail));
  if (!info) return nullptr;
  std::memset(info, 0, allocated);
  BITMAPINFOHEADER& header = info->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = bitmap.GetWidth();
  // A negative height marks the rows as top-down, the order in which RasterSource numbers them.
  header.biHeight = -bitmap.GetHeight();
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitmap.GetBitsPerPixel());
  header.biCompression = BI_RGB;
  for (int i = 0; i < colors; ++i) {
    ArgbChannels color = ArgbDecode(bitmap.GetPaletteArgb(i));
    // The table stores blue first and has no alpha; its fourth byte is reserved and stays 0.
    ColorTable(info)[i] = RGBQUAD{color.blue, color.green, color.red, 0};
  }
  // This is the header plus its real colour table, not the allocation: 40 bytes for 24-bit
  // although 44 are allocated, and 40 + 256 × 4 = 1064 for 8-bit.
  if (size) *size = block_size;
  return info;
}

// `bits` must hold rows spaced at the same pitch the new bitmap gets, since whole pitches are
// copied. The caller owns the result.
RasterBitmap* BitmapFromInfo(const BITMAPINFO* info, const uint8_t* bits) {
  const BITMAPINFOHEADER& header = info->bmiHeader;
  int bits_per_pixel = header.biBitCount;
  // Widened before negating because the lowest 32-bit value has no positive counterpart; it
  // becomes 2^31 here and the range check below refuses it.
  int64_t height = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
  if (ColorTableSize(bits_per_pixel) == 0 && bits_per_pixel != 24 && bits_per_pixel != 32) {
    return nullptr;
  }
  if (header.biWidth < 0 || height > INT32_MAX) return nullptr;
  auto* bitmap = new RasterBitmap;
  if (!bitmap) return nullptr;
  if (!bitmap->Allocate(header.biWidth, static_cast<int>(height), bits_per_pixel)) {
    delete bitmap;
    return nullptr;
  }
  size_t pitch = bitmap->GetPitch();
  bool bottom_up = header.biHeight > 0;
  for (int64_t y = 0; y < height; ++y) {
    // Bottom-up data stores the last row first: with a height of 3, row 0 is read from stored row
    // 2.
    const uint8_t* row = bits + pitch * (bottom_up ? height - 1 - y : y);
    std::memcpy(bitmap->RowPointer(static_cast<int>(y)), row, pitch);
  }
  for (int i = 0; i < ColorTableSize(bits_per_pixel); ++i) {
    const RGBQUAD& color = ColorTable(info)[i];
    // The table carries no alpha, so each palette entry is made opaque.
    bitmap->SetPaletteEntry(i, 0xFF000000 | color.rgbRed << 16 | color.rgbGreen << 8 |
                                   color.rgbBlue);
  }
  return bitmap;
}
