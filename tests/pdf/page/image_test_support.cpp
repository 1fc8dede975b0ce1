/*
 * Makes the inputs of the image tests and reads back what they produce. A test fills a bitmap from
 * a pixel function, appends a page to its document, places an image object on that page, and later
 * takes the decoded page content for comparison. The document must outlive the pages made from it
 * here.
 */
#include "tests/pdf/page/image_test_support.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "tests/pdf/core/pdf_test_util.h"

namespace pagetest {

std::unique_ptr<RasterBitmap> MakeBitmap(int width, int height, int format,
                                         uint32_t (*pixel)(int x, int y)) {
  auto bitmap = std::make_unique<RasterBitmap>();
  if (!bitmap->Allocate(width, height, format)) return nullptr;
  const int bits = FormatBitsPerPixel(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->RowPointer(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      if (bits == 1) {
        const uint8_t bit = 0x80 >> (x % 8);
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
        row[x / 8] = (value & 1) ? (row[x / 8] | bit) : (row[x / 8] & ~bit);
        continue;
      }
      // Low byte first, so 0xAARRGGBB lands as B, G, R, A, and 24-bit pixels drop the alpha.
      for (int i = 0; i < bits / 8; ++i) row[x * (bits / 8) + i] = (value >> (8 * i)) & 0xFF;
    }
  }
  return bitmap;
}

std::unique_ptr<PdfPage> NewPage(PdfDocument* document, float width, float height) {
  PdfDictionary* dict = document->InsertPage(document->GetPageCount());
  if (!dict) return nullptr;
  // FloatRect takes left, right, bottom, top, not the order of a PDF array.
  dict->SetAtRect("MediaBox", FloatRect(0, width, 0, height));
  auto page = std::make_unique<PdfPage>();
  page->Load(document, dict, false);
  return page;
}

PdfImageObject* PlaceImage(PdfPage* page, PdfImage* image, float a, float d, float e, float f) {
  auto* object = new PdfImageObject();
  object->SetImage(image);
  object->matrix = Matrix(a, 0, 0, d, e, f);
  // The box follows from the matrix, so the matrix is set first.
  object->CalcBoundingBox();
  page->InsertObject(page->GetObjectList().GetTailPosition(), object);
  return object;
}

std::string PageContent(PdfPage* page) {
  const PdfDictionary* dict = page->GetDict();
  return pdftest::StreamData(dict ? dict->GetStream("Contents") : nullptr);
}

}  // namespace pagetest
