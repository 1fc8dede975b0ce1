// Conversions of pixel rows between formats, and the alpha mask.
#include <algorithm>
#include <cstring>

#include "graphics/raster_bitmap.h"

namespace {

// The leftmost pixel is the highest bit: x = 10 tests row[1] against 0x20. The result, 0 or 1,
// doubles as a palette index.
bool IsBitSet(const uint8_t* row, int x) { return row[x / 8] & (0x80 >> (x % 8)); }

// The weights add up to 100, so white stays 255 and the result fits a byte; pure green gives 255 ×
// 59 / 100 = 150. Alpha is ignored.
uint8_t GreyOf(uint32_t argb) {
  ArgbChannels c = ArgbDecode(argb);
  return static_cast<uint8_t>((c.red * 30 + c.green * 59 + c.blue * 11) / 100);
}

// Writing byte by byte gives blue, green, red, alpha in memory whatever the host's byte order.
void StoreArgb(uint8_t* pixel, uint32_t argb) {
  pixel[0] = static_cast<uint8_t>(argb);
  pixel[1] = static_cast<uint8_t>(argb >> 8);
  pixel[2] = static_cast<uint8_t>(argb >> 16);
  pixel[3] = static_cast<uint8_t>(argb >> 24);
}

// The source's palette (concrete or default) as a lookup table.
struct PaletteTable {
  // Read once per conversion so that the pixel loops need just an array lookup. Entries past the
  // palette's size stay 0, and with 256 of them every byte value is a valid index.
  explicit PaletteTable(const RasterSource& source) {
    for (int i = 0; i < source.GetPaletteSize(); ++i) entries[i] = source.GetPaletteArgb(i);
  }
  uint32_t entries[256] = {};
};

// Each target row with the source row at the same position of the rectangle.
struct RowPair {
  uint8_t* target;
  const uint8_t* source;
};

template <typename ConvertRow>
void ForEachRow(uint8_t* target, int target_pitch, int height, const RasterSource& source,
                int source_left, int source_top, ConvertRow convert_row) {
  // Whole bytes per pixel; a 1-bit source gives 1 / 8 = 0, which is how the loop recognises it.
  // Callbacks must therefore add `source_left` themselves for 1-bit rows and must not for the
  // others.
  int source_bytes_per_pixel = source.GetBitsPerPixel() / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source_row = source.RowPointer(source_top + y);
    // 1-bit rows are addressed by pixel index, so they keep their start.
    if (source_bytes_per_pixel) source_row += static_cast<size_t>(source_left) * source_bytes_per_pixel;
    // The offset is computed in ptrdiff_t because pitch times row can exceed the int range in a
    // large bitmap.
    convert_row(RowPair{target + static_cast<ptrdiff_t>(target_pitch) * y, source_row});
  }
}

void QuantizeRows(uint8_t* target, int target_pitch, int width, int height,
                  const RasterSource& source, int source_left, int source_top,
                  uint32_t** out_palette) {
  BitmapQuantizer quantizer;
  // The palette is built from the whole source, not just the rectangle, so every key met in the
  // loop below has been given an index.
  quantizer.BuildQuantizedPalette(&source, BitmapQuantizer::kKeyColors);
  int step = source.GetBitsPerPixel() / 8;
  ForEachRow(target, target_pitch, height, source, source_left, source_top, [&](RowPair row) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = row.source + static_cast<size_t>(x) * step;
      // Pixels lie as blue, green, red in memory, while KeyOf takes red first.
      row.target[x] = quantizer.IndexOfKey(BitmapQuantizer::KeyOf(pixel[2], pixel[1], pixel[0]));
    }
  });
  if (!out_palette) return;
  *out_palette = static_cast<uint32_t*>(MemAllocEx(256 * sizeof(uint32_t), kMemMayFail));
  // The quantizer dies with this function, so its palette is copied into a block the caller then
  // owns. If that allocation fails the pointer stays null, yet the pixels are converted and
  // ConvertRows still returns true.
  if (*out_palette) std::memcpy(*out_palette, quantizer.GetPalette(), 256 * sizeof(uint32_t));
}

}  // namespace

// ConvertRows uses this as its gate, and its branches rely on it: each handles just the depths
// listed here for its target. Equal depths are not always accepted: 32 to 32 is, 24 to 24 is not.
bool CanConvertRows(int target_format, int source_format) {
  int source_bits = FormatBitsPerPixel(source_format);
  switch (target_format) {
    case kFormat8:
      return source_bits == 24 || source_bits == 32;
    case kFormat24:
      return source_bits == 32 || source_bits == 8 || source_bits == 1;
    case kFormatMask8:
      return source_bits == 8 || source_bits == 1;
    case kFormat32:
    case kFormatArgb32:
      return source_bits == 24 || source_bits == 8 || source_bits == 1 || source_bits == 32;
    default:
      return false;
  }
}

bool ConvertRows(int target_format, uint8_t* target, int target_pitch, int width, int height,
                 const RasterSource& source, int source_left, int source_top,
                 uint32_t** out_palette) {
  // Cleared before any check, so the caller reads null on failure and for targets that produce no
  // palette.
  if (out_palette) *out_palette = nullptr;
  // The width is subtracted from the source's size rather than added to the offset, which could
  // overflow. With a source 100 wide, left 30 and width 80, 30 > 20 refuses the call; a width
  // above 100 makes the bound negative and is refused for any offset.
  if (!CanConvertRows(target_format, source.GetFormat()) || width < 0 || height < 0 ||
      source_left < 0 || source_top < 0 || source_left > source.GetWidth() - width ||
      source_top > source.GetHeight() - height || !source.RowPointer(0)) {
    return false;
  }
  int source_bits = source.GetBitsPerPixel();
  if (target_format == kFormat8) {
    QuantizeRows(target, target_pitch, width, height, source, source_left, source_top, out_palette);
    return true;
  }
  PaletteTable palette(source);
  auto each_row = [&](auto convert_row) {
    ForEachRow(target, target_pitch, height, source, source_left, source_top, convert_row);
  };
  if (target_format == kFormat24) {
    each_row([&](RowPair row) {
      for (int x = 0; x < width; ++x) {
        uint8_t* out = row.target + static_cast<size_t>(x) * 3;
        if (source_bits == 32) {
          // Blue, green and red are copied and alpha is dropped without blending.
          std::memcpy(out, row.source + static_cast<size_t>(x) * 4, 3);
          continue;
        }
        uint32_t argb = source_bits == 8 ? palette.entries[row.source[x]]
                                         : palette.entries[IsBitSet(row.source, source_left + x)];
        out[0] = static_cast<uint8_t>(argb);
        out[1] = static_cast<uint8_t>(argb >> 8);
        out[2] = static_cast<uint8_t>(argb >> 16);
      }
    });
  } else if (target_format == kFormatMask8) {
    // Without a palette an 8-bit source holds the mask values themselves.
    bool has_palette = source.GetPalette() != nullptr;
    each_row([&](RowPair row) {
      for (int x = 0; x < width; ++x) {
        if (source_bits == 8) {
          row.target[x] = has_palette ? GreyOf(palette.entries[row.source[x]]) : row.source[x];
        } else {
          // Unlike 8-bit sources, 1-bit ones go through the table even without a palette of their
          // own, since a bare 0 or 1 would be no useful mask value.
          row.target[x] = GreyOf(palette.entries[IsBitSet(row.source, source_left + x)]);
        }
      }
    });
  } else if (source_bits == 32) {
    // The fourth byte is copied as it stands, so it is not made opaque when the source format has
    // no alpha.
    each_row([&](RowPair row) { std::memcpy(row.target, row.source, static_cast<size_t>(width) * 4); });
  } else {
    each_row([&](RowPair row) {
      for (int x = 0; x < width; ++x) {
        uint32_t argb;
        if (source_bits == 24) {
          const uint8_t* pixel = row.source + static_cast<size_t>(x) * 3;
          // Pixels without alpha become opaque: the bytes 10 20 30 (hex) give 0xFF302010.
          argb = 0xFF000000 | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
        } else if (source_bits == 8) {
          argb = palette.entries[row.source[x]];
        } else {
          argb = palette.entries[IsBitSet(row.source, source_left + x)];
        }
        StoreArgb(row.target + static_cast<size_t>(x) * 4, argb);
      }
    });
  }
  return true;
}

// Copies the fourth byte of each pixel in the clipped area into a new mask that the caller owns.
// Only the depth is checked, so a 32-bit format without alpha is accepted too.
RasterBitmap* ExtractAlphaMask(const RasterSource& bitmap, const IntRect* clip) {
  if (bitmap.GetBitsPerPixel() != 32 || !bitmap.RowPointer(0)) return nullptr;
  IntRect area(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
  if (clip) {
    // The clip is in bitmap coordinates with exclusive right and bottom edges. On a bitmap 100
    // wide, a clip from 90 to 120 leaves 90 to 100, and column 0 of the mask is column 90 of the
    // bitmap.
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  // A clip wholly outside leaves crossed edges, such as left 120 and right 100, so this must come
  // before the sizes are computed.
  if (area.right <= area.left || area.bottom <= area.top) return nullptr;
  auto* mask = new RasterBitmap;
  if (!mask) return nullptr;
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  if (!mask->Allocate(width, height, kFormatMask8)) {
    delete mask;
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = bitmap.RowPointer(area.top + y) + static_cast<size_t>(area.left) * 4;
    uint8_t* target = mask->RowPointer(y);
    for (int x = 0; x < width; ++x) target[x] = source[static_cast<size_t>(x) * 4 + 3];
  }
  return mask;
}
