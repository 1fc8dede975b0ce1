// Bitmaps and image objects for the image and content-generation tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/raster_bitmap.h"

class PdfDocument;
class PdfImage;
class PdfImageObject;
class PdfPage;

namespace pagetest {

// A bitmap of the format whose pixel at (x, y) has bytes from `pixel`
// (B, G, R, A order, as many as the depth takes; the bits of 1-bit pixels
// in the low bit of the first byte).
std::unique_ptr<RasterBitmap> MakeBitmap(int width, int height, int format,
                                         uint32_t (*pixel)(int x, int y));

// A page appended to the document, with a MediaBox of the size, loaded.
std::unique_ptr<PdfPage> NewPage(PdfDocument* document, float width, float height);

// An image object of the image placed by the matrix, at the end of the page.
PdfImageObject* PlaceImage(PdfPage* page, PdfImage* image, float a, float d, float e = 0,
                           float f = 0);

// The decoded data of the page's content stream.
std::string PageContent(PdfPage* page);

}  // namespace pagetest
