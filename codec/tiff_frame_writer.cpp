/*
 * Writes a bitmap in two stages, tags first and then rows, and ends the directory so that the next
 * call starts a fresh one. Tags and pixel data must agree: bilevel bitmaps have one sample of 1
 * bit, the others have 8-bit samples, and 24-bit and 32-bit pixels are turned into red-first
 * order. A step that fails gives false, which stops the steps after it. context->frame_index
 * carries the page number from call to call.
 */
#include "codec/tiff_frame_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "codec/tiff_context.h"
#include "graphics/raster_bitmap.h"

namespace {

constexpr float kResolution = 72.0f;

bool SetPhotometric(TIFF* tiff, const RasterBitmap& bitmap) {
  const int format = bitmap.GetFormat();
  if (format == kFormatBilevel || format == kFormat8) {
    return TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                        bitmap.GetPalette() ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK);
  }
  if (!TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)) return false;
  if (bitmap.GetBitsPerPixel() != 32) return true;
  // The fourth byte is alpha only in the alpha format; readers want it
  // declared either way.
  const uint16_t extra = format == kFormatArgb32 ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNSPECIFIED;
  return TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
}

bool SetColorMap(TIFF* tiff, const RasterBitmap& bitmap, int bits_per_sample) {
  const int entries = 1 << bits_per_sample;
  uint16_t channels[3][256] = {};
  // Entries past the bitmap's own palette stay 0, which is black. An 8-bit channel becomes the
  // high byte of a 16-bit one: 255 gives 65280.
  for (int i = 0; i < std::min(entries, bitmap.GetPaletteSize()); ++i) {
    const ArgbChannels argb = ArgbDecode(bitmap.GetPaletteArgb(i));
    channels[0][i] = uint16_t(argb.red * 256);
    channels[1][i] = uint16_t(argb.green * 256);
    channels[2][i] = uint16_t(argb.blue * 256);
  }
  return TIFFSetField(tiff, TIFFTAG_COLORMAP, channels[0], channels[1], channels[2]);
}

bool SetPageTags(TiffContext* context) {
  TIFF* tiff = context->tiff;
  if (context->frame_count <= 1) return TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  if (context->frame_index >= context->frame_count) return true;
  // Raised before use, so pages count from 1: the first of three frames is tagged 1 of 3.
  ++context->frame_index;
  return TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
         TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(context->frame_index),
                      uint16_t(context->frame_count));
}

bool SetCompression(TIFF* tiff, int bits_per_sample) {
  if (bits_per_sample == 1) return TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  // The predictor tag belongs to the codec, so the library accepts it only once LZW has been set.
  return TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
         TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
}

bool SetTags(TiffContext* context, const RasterBitmap& bitmap, int bits_per_sample) {
  TIFF* tiff = context->tiff;
  const int samples = bitmap.GetBitsPerPixel() / bits_per_sample;
  // Must match the choice in SetPhotometric: a palette photometric needs a colour map beside it.
  const bool palette = samples == 1 && bitmap.GetPalette();
  // The order matters: extra samples are checked against the samples per pixel, the default strip
  // size is worked out from the width and sample layout, and the colour map's length follows from
  // the bits per sample.
  return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap.GetWidth())) &&
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(bitmap.GetHeight())) &&
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples)) &&
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits_per_sample)) &&
         SetPhotometric(tiff, bitmap) &&
         TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tiff, TIFFTAG_XRESOLUTION, kResolution) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, kResolution) &&
         (!palette || SetColorMap(tiff, bitmap, bits_per_sample)) && SetPageTags(context) &&
         SetCompression(tiff, bits_per_sample);
}

bool WriteRows(TIFF* tiff, const RasterBitmap& bitmap) {
  // 0 for a bilevel bitmap, whose rows then go out without a swap.
  const int samples = bitmap.GetBitsPerPixel() / 8;
  const bool swap_red_blue = samples >= 3;
  const size_t pitch = size_t(bitmap.GetPitch());
  auto* row = static_cast<uint8_t*>(MemAlloc(pitch));
  if (!row) return false;
  bool written = true;
  for (int y = 0; y < bitmap.GetHeight() && written; ++y) {
    // Works on a copy because both the swap and the library's horizontal differencing change the
    // buffer in place, and the caller's bitmap must stay as it is.
    std::memcpy(row, bitmap.RowPointer(y), pitch);
    if (swap_red_blue) {
      // With 3 samples, pixel 2 has its bytes 6 and 8 exchanged; a fourth byte stays in place.
      for (int x = 0; x < bitmap.GetWidth(); ++x) std::swap(row[x * samples], row[x * samples + 2]);
    }
    written = TIFFWriteScanline(tiff, row, uint32_t(y), 0) >= 0;
  }
  MemFree(row);
  return written;
}

bool IsWritableFormat(int format) {
  switch (format) {
    case kFormatBilevel:
    case kFormat8:
    case kFormat24:
    case kFormat32:
    case kFormatArgb32:
      return true;
    default:
      return false;  // masks and anything else
  }
}

}  // namespace

bool WriteTiffFrame(TiffContext* context, const RasterBitmap& bitmap) {
  if (!IsWritableFormat(bitmap.GetFormat()) || !bitmap.BufferPointer() || bitmap.GetWidth() <= 0 ||
      bitmap.GetHeight() <= 0) {
    return false;
  }
  const int bits_per_sample = bitmap.GetFormat() == kFormatBilevel ? 1 : 8;
  return SetTags(context, bitmap, bits_per_sample) && WriteRows(context->tiff, bitmap) &&
         TIFFWriteDirectory(context->tiff);
}
