// The route of image files: a new PDF document with one page per image, or
// per frame of a TIFF file, written through the library without a printer.
// Pages go to the file as they are made, so that a long TIFF file never
// has to fit in memory as a document.
#include <memory>

#include "app/image_page.h"
#include "app/page_writer.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/tiff_pages.h"
#include "app/write_route_results.h"
#include "app/write_via_temporary_file.h"
#include "base/byte_string.h"
#include "graphics/load_bitmap_file.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"

namespace {

constexpr char kProducer[] = "Kovra Quillet Printer Version 3.0.3.0916";

bool IsSingleImage(FileTypeCode type) {
  return type == kBmpFile || type == kGifFile || type == kJpegFile || type == kPngFile;
}

// The pages of the source, each written as it is made.
int AddPages(PageWriter* pages, LPCWSTR source, FileTypeCode type, RasterBitmap* image) {
  if (type == kTiffFile) return AddTiffPages(pages, source);
  const int result = AddBitmapPage(pages->document(), image);
  if (result != 0) return result;
  return pages->WritePage() ? 0 : kDestinationNotWritten;
}

}  // namespace

int ImageToPdf(LPCWSTR source, LPCWSTR destination, FileTypeCode type) {
  try {
    if (type != kTiffFile && !IsSingleImage(type)) return kImageNotConverted;
    // A single image is decoded before anything is written.
    std::unique_ptr<RasterBitmap> image;
    if (IsSingleImage(type)) {
      image.reset(LoadBitmapFile(source));
      if (!image) return kImageNotConverted;
    }
    PdfDocument document;
    if (!document.CreateNewDoc()) return kImageNotConverted;
    int result = 0;
    const ByteString path = ByteString::FromUnicode(destination);
    const bool written = WriteViaTemporaryFile(path.GetCStr(), [&](const char* temporary) {
      PdfCreator creator(&document);
      if (!creator.StartFile(temporary)) return false;
      PageWriter pages(&document, &creator);
      result = AddPages(&pages, source, type, image.get());
      if (result != 0) return false;
      PdfDictionary* info = document.GetInfo();
      // A file that cannot name the product is not written without it.
      if (info && !info->SetAtString("Producer", kProducer)) return false;
      return creator.FinishFile();
    });
    // A page that was not made fails the route as such, even when the file
    // was refused with it.
    if (result == kImageNotConverted) return result;
    return written ? kConversionSucceeded : kDestinationNotWritten;
  } catch (...) {
    return kExceptionCaught;
  }
}
