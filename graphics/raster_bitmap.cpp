/*
 * Holds the pixel rows, format and palette of bitmaps. Allocation and format conversion both
 * prepare the new buffer completely before they release the old one, so a failure leaves the
 * bitmap as it was. An owned buffer has 4 bytes beyond its last row, while an external one stays
 * the caller's. A null palette stands for the default colours, which are computed on demand until
 * an entry is changed.
 */
#include "graphics/raster_bitmap.h"

#include <cstring>

#include "base/codec_limits.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

bool IsSupportedDepth(int bits_per_pixel) {
  return bits_per_pixel == 1 || bits_per_pixel == 8 || bits_per_pixel == 24 ||
         bits_per_pixel == 32;
}

uint32_t DefaultPaletteEntry(int bits_per_pixel, int index) {
  if (bits_per_pixel == 1) return index ? kOpaqueWhite : kOpaqueBlack;
  // Repeats the index in red, green and blue: index 0x80 gives 0xFF808080.
  return kOpaqueBlack | static_cast<uint32_t>(index) * 0x010101;
}

// Padding and spare bytes may reach an encoder: never leave them unset.
void ClearPastPixels(uint8_t* buffer, int64_t pitch, int height, int bits_per_pixel, int width,
                     uint64_t size) {
  // Rounds down, so a partly used last byte is cleared as well: 10 pixels at 1 bit give 1 whole
  // byte, and bytes 1 to 3 of the 4-byte row become 0. This must therefore run before the pixels
  // are filled in.
  const int64_t whole_bytes = int64_t{bits_per_pixel} * width / 8;
  if (whole_bytes < pitch) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = buffer + pitch * y;
      std::memset(row + whole_bytes, 0, static_cast<size_t>(pitch - whole_bytes));
    }
  }
  std::memset(buffer + size, 0, 4);
}

}  // namespace

int64_t DefaultPitch(int bits_per_pixel, int width) {
  int64_t row_bits = int64_t{bits_per_pixel} * width;
  // Rounds up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, hence 3 units or 12 bytes.
  int64_t pitch = (row_bits + 31) / 32 * 4;
  return pitch <= static_cast<int64_t>(kMaxCodecBufferSize) ? pitch : -1;
}

ArgbChannels ArgbDecode(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

RasterSource::~RasterSource() { MemFree(palette_); }

int RasterSource::GetPaletteSize() const {
  if (bits_per_pixel_ == 1) return 2;
  if (bits_per_pixel_ == 8) return 256;
  return 0;
}

uint32_t RasterSource::GetPaletteArgb(int index) const {
  if (index < 0 || index >= GetPaletteSize()) return kOpaqueBlack;
  return palette_ ? palette_[index] : DefaultPaletteEntry(bits_per_pixel_, index);
}

void RasterSource::SetPaletteEntry(int index, uint32_t argb) {
  int size = GetPaletteSize();
  if (index < 0 || index >= size) return;
  if (!palette_) {
    auto* palette = static_cast<uint32_t*>(MemAllocEx(size * sizeof(uint32_t), kMemMayFail));
    // Without memory the change is dropped and the default palette stays in force.
    if (!palette) return;
    // Every entry must be filled, because lookups stop computing defaults once a palette is set.
    for (int i = 0; i < size; ++i) palette[i] = DefaultPaletteEntry(bits_per_pixel_, i);
    palette_ = palette;
  }
  palette_[index] = argb;
}

void RasterSource::TakePalette(uint32_t* palette) {
  // Adopting the palette already held must not free it.
  if (palette == palette_) return;
  MemFree(palette_);
  palette_ = palette;
}

RasterBitmap::~RasterBitmap() { ReleaseBuffer(); }

void RasterBitmap::ReleaseBuffer() {
  // Only an owned buffer is freed. Resetting both fields makes a second call harmless.
  if (!external_) MemFree(buffer_);
  buffer_ = nullptr;
  external_ = false;
}

uint8_t* RasterBitmap::Allocate(int width, int height, int format, uint8_t* external,
                                int pitch) {
  return AllocateRows(width, height, format, external, pitch, Rows::kCleared);
}

uint8_t* RasterBitmap::AllocateUncleared(int width, int height, int format) {
  return AllocateRows(width, height, format, nullptr, 0, Rows::kUncleared);
}

uint8_t* RasterBitmap::AllocateRows(int width, int height, int format, uint8_t* external, int pitch,
                                    Rows rows) {
  int bits_per_pixel = FormatBitsPerPixel(format);
  if (width < 0 || height < 0 || pitch < 0 || !IsSupportedDepth(bits_per_pixel)) return nullptr;
  // A pitch from the caller is used as given, without the rounding to 32 bits.
  int64_t row_bytes = pitch ? pitch : DefaultPitch(bits_per_pixel, width);
  uint64_t size = 0;
  if (row_bytes <= 0 || !MultiplyWithinLimit(row_bytes, height, &size) || size == 0) {
    return nullptr;
  }
  uint8_t* buffer = external;
  if (!buffer) {
    buffer = static_cast<uint8_t*>(MemAllocEx(size + 4, kMemMayFail));
    if (!buffer) return nullptr;
    // An external buffer reaches neither branch: its contents are left untouched.
    if (rows == Rows::kCleared) {
      std::memset(buffer, 0, size + 4);
    } else {
      ClearPastPixels(buffer, row_bytes, height, bits_per_pixel, width, size);
    }
  }
  // Nothing can fail from here on, so the old pixels may go. The old palette goes too, as its
  // entry count belongs to the old depth.
  ReleaseBuffer();
  TakePalette(nullptr);
  buffer_ = buffer;
  external_ = external != nullptr;
  width_ = width;
  height_ = height;
  bits_per_pixel_ = bits_per_pixel;
  flags_ = FormatFlags(format);
  pitch_ = static_cast<int32_t>(row_bytes);
  return buffer_;
}

bool RasterBitmap::ChangeFormat(int format) {
  int source_format = GetFormat();
  if (format == source_format) return true;
  // Grey values without a palette already are mask values, so only the flag changes: 1 * 256 + 8
  // is 0x108. With a palette the bytes are indices and need a real conversion.
  if (format == kFormatMask8 && source_format == kFormat8 && !palette_) {
    flags_ = 1;
    return true;
  }
  if (!buffer_ || !CanConvertRows(format, source_format)) return false;
  int bits_per_pixel = FormatBitsPerPixel(format);
  int64_t pitch = DefaultPitch(bits_per_pixel, width_);
  uint64_t size = 0;
  if (pitch <= 0 || !MultiplyWithinLimit(pitch, height_, &size)) return false;
  auto* buffer = static_cast<uint8_t*>(MemAllocEx(size + 4, kMemMayFail));
  if (!buffer) return false;
  std::memset(buffer, 0, size + 4);
  uint32_t* palette = nullptr;
  // Reads the old rows, palette and format through `*this`, so those fields may change only after
  // it returns.
  ConvertRows(format, buffer, static_cast<int>(pitch), width_, height_, *this, 0, 0, &palette);
  if (format == kFormat8 && !palette) {  // indices without their colours
    MemFree(buffer);
    return false;
  }
  ReleaseBuffer();
  buffer_ = buffer;
  pitch_ = static_cast<int32_t>(pitch);
  bits_per_pixel_ = bits_per_pixel;
  flags_ = FormatFlags(format);
  // Only a quantised result has a palette: a mask holds the values themselves,
  // and an old 2-entry palette would not cover its 256 values.
  TakePalette(palette);
  return true;
}

// Picks source pixel x * width / dest_width, rounded down: 4 pixels stretched to 8 read 0, 0, 1,
// 1, 2, 2, 3, 3, and shrunk to 2 read 0 and 2. A line outside the bitmap leaves `dest` unwritten.
void RasterBitmap::ResampleRow(uint8_t* dest, int line, int dest_width) const {
  if (!buffer_ || line < 0 || line >= height_ || dest_width <= 0 || width_ <= 0) return;
  const uint8_t* row = RowPointer(line);
  if (bits_per_pixel_ == 1) {
    // The loop only sets bits, so the row has to start at zero.
    std::memset(dest, 0, (static_cast<size_t>(dest_width) + 7) / 8);
    for (int x = 0; x < dest_width; ++x) {
      int64_t source_x = int64_t{x} * width_ / dest_width;
      // The leftmost pixel is the highest bit of its byte: pixel 10 is mask 0x20 in byte 1.
      if (row[source_x / 8] & (0x80 >> (source_x % 8))) dest[x / 8] |= 0x80 >> (x % 8);
    }
    return;
  }
  int bytes_per_pixel = bits_per_pixel_ / 8;
  for (int x = 0; x < dest_width; ++x) {
    int64_t source_x = int64_t{x} * width_ / dest_width;
    std::memcpy(dest + static_cast<size_t>(x) * bytes_per_pixel, row + source_x * bytes_per_pixel,
                bytes_per_pixel);
  }
}
