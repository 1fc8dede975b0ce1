// One page of the image route from one decoded bitmap, sized so that the
// image shows at the screen's resolution.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory_manager.h"

class PdfDocument;
class RasterBitmap;

// Appends the page: a black-and-white 1-bit bitmap as a CCITT Group 4
// image, any other as a JPEG image at quality 40. The bitmap may be
// converted in place to the depth it is encoded from. 0, or -11 when the
// bitmap is null or cannot be encoded.
int AddBitmapPage(PdfDocument* document, RasterBitmap* bitmap);

// A bitmap encoded as the route's colour JPEG, with the pixel size it shows.
struct JpegPageImage {
  std::unique_ptr<uint8_t, MemFreeDeleter> data;
  uint32_t size = 0;
  int width = 0;
  int height = 0;
};

// The JPEG at quality 40 of a 1-, 24- or 32-bit bitmap, whatever its
// palette (alpha is not kept); false when it cannot be encoded. Neither the
// bitmap nor anything shared changes: threads may encode bitmaps at once.
bool EncodeJpegPageImage(const RasterBitmap& bitmap, JpegPageImage* image);

// Appends the page that shows the image. 0, or -11 when it cannot be added.
int AddJpegPage(PdfDocument* document, const JpegPageImage& image);
