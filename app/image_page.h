// One page of the image route from one decoded bitmap, sized so that the
// image shows at the screen's resolution.
#pragma once

class PdfDocument;
class RasterBitmap;

// Appends the page: a black-and-white 1-bit bitmap as a CCITT Group 4
// image, any other as a JPEG image at quality 40. The bitmap may be
// converted in place to the depth it is encoded from. 0, or -11 when the
// bitmap is null or cannot be encoded.
int AddBitmapPage(PdfDocument* document, RasterBitmap* bitmap);
