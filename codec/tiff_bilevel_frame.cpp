#include "codec/tiff_bilevel_frame.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "graphics/raster_bitmap.h"

namespace {

// Rows of one strip lie packed at `base` (`row_bytes` each); each is moved to
// its place `pitch` bytes apart, last first, so that no row is overwritten
// before it has moved. Min-is-white rows are inverted so that 1 is white.
void SpreadRows(uint8_t* base, uint32_t rows, size_t row_bytes, size_t pitch, int width,
                bool invert) {
  const uint8_t last_byte_mask = width % 8 ? uint8_t(0xFF << (8 - width % 8)) : 0xFF;
  for (uint32_t r = rows; r-- > 0;) {
    uint8_t* row = base + pitch * r;
    std::memmove(row, base + row_bytes * r, row_bytes);
    if (invert) {
      for (size_t i = 0; i < row_bytes; ++i) row[i] = uint8_t(~row[i]);
    }
    row[row_bytes - 1] &= last_byte_mask;
    std::memset(row + row_bytes, 0, pitch - row_bytes);
  }
}

// The RGBA reader takes its first strip through the library's strip buffer,
// filled by the strip's byte count, but reads later uncompressed strips
// straight from the file, as TIFFReadEncodedStrip reads them all. An
// uncompressed first strip whose byte count is wrong fails there, and so it
// fails here too: its first row goes through that buffer as well.
bool FirstStripFillsTheStripBuffer(TIFF* tiff, uint8_t* first_row, uint64_t bytes) {
  uint16_t compression = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  return compression != COMPRESSION_NONE ||
         (TIFFGetStrileByteCount(tiff, 0) >= bytes && TIFFReadScanline(tiff, first_row, 0, 0) >= 0);
}

}  // namespace

bool IsBilevelTiffFrame(TIFF* tiff) {
  uint16_t photometric = 0;
  if (!tiff || TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
      (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)) {
    return false;
  }
  uint16_t samples = 0, bits = 0, orientation = 0, planar = 0, sample_format = 0;
  uint16_t compression = 0, extra_count = 0;
  uint16_t* extra_types = nullptr;
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
  return samples == 1 && bits == 1 && orientation == ORIENTATION_TOPLEFT &&
         planar == PLANARCONFIG_CONTIG && sample_format == SAMPLEFORMAT_UINT && extra_count == 0 &&
         !TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) &&
         TIFFIsCODECConfigured(compression);
}

bool DecodeBilevelTiffFrame(TIFF* tiff, RasterBitmap* bitmap) {
  uint16_t photometric = 0;
  uint32_t rows_per_strip = 0;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  const int width = bitmap->GetWidth();
  const uint32_t height = uint32_t(bitmap->GetHeight());
  const size_t row_bytes = (size_t(width) + 7) / 8;
  const size_t pitch = size_t(bitmap->GetPitch());
  const bool min_is_white = photometric == PHOTOMETRIC_MINISWHITE;
  // White as stored: 0 in a min-is-white frame, 1 in a min-is-black one.
  const uint8_t paper = min_is_white ? 0x00 : 0xFF;
  // The library writes whole scanlines into the bitmap: they must fit its rows.
  if (rows_per_strip == 0 || uint64_t(TIFFScanlineSize64(tiff)) != row_bytes || pitch < row_bytes ||
      !FirstStripFillsTheStripBuffer(tiff, bitmap->RowPointer(0),
                                     uint64_t(row_bytes) * std::min(rows_per_strip, height))) {
    return false;
  }
  for (uint32_t row = 0; row < height;) {
    const uint32_t rows = std::min(rows_per_strip, height - row);
    uint8_t* base = bitmap->RowPointer(int(row));
    // A fax strip that ends early or turns to noise is taken as it is and
    // leaves its last rows unwritten: they come out as paper (white) in
    // either photometric, not as what the bitmap held (the frame before,
    // when the caller reuses it).
    std::memset(base, paper, row_bytes * rows);
    if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, row, 0), base,
                             tmsize_t(row_bytes * rows)) < 0) {
      return false;
    }
    SpreadRows(base, rows, row_bytes, pitch, width, min_is_white);
    row += rows;
  }
  return true;
}
