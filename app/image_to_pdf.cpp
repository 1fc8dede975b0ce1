// The route of image files: a new PDF document with one page per image, or
// per frame of a TIFF file, written through the library without a printer.
#include <cstdint>
#include <memory>

#include "app/image_page.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/write_route_results.h"
#include "app/write_via_temporary_file.h"
#include "base/byte_string.h"
#include "base/stdio_file_read.h"
#include "codec/codec_module_manager.h"
#include "codec/tiff_module.h"
#include "graphics/load_bitmap_file.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"

namespace {

constexpr char kProducer[] = "Kovra Quillet Printer Version 3.0.3.0916";

int AddImageFilePage(PdfDocument* document, LPCWSTR source) {
  const std::unique_ptr<RasterBitmap> bitmap(LoadBitmapFile(source));
  if (!bitmap) return kImageNotConverted;
  return AddBitmapPage(document, bitmap.get());
}

struct ReleaseFile {
  void operator()(FileRead* file) const { file->Release(); }
};

// Every frame decodes to 32 bits with alpha; the first that does not fails
// the whole file.
int AddTiffFrames(PdfDocument* document, TiffModule* tiff, TiffContext* context) {
  uint16_t frame_count = 0;
  tiff->GetFrameCount(context, &frame_count);
  if (frame_count == 0) return kImageNotConverted;
  int width = 0;
  int height = 0;
  int components = 0;
  // The count stops at its largest value: a file with a frame beyond it
  // would lose pages, so it is refused as a whole.
  if (frame_count == UINT16_MAX &&
      tiff->LoadFrameInfo(context, UINT16_MAX, &width, &height, &components)) {
    return kImageNotConverted;
  }
  // A frame of the size of the one before decodes into its bitmap: a page
  // of a long scan costs no new buffer. The decoder writes every pixel of a
  // frame it decodes, so the rows are not cleared first either.
  RasterBitmap bitmap;
  for (int frame = 0; frame < frame_count; ++frame) {
    if (!tiff->LoadFrameInfo(context, frame, &width, &height, &components)) {
      return kImageNotConverted;
    }
    const bool reusable = bitmap.BufferPointer() && bitmap.GetFormat() == kFormatArgb32 &&
                          bitmap.GetWidth() == width && bitmap.GetHeight() == height;
    // The header's size is untrusted: the allocation refuses a zero size
    // and anything above the bitmap limit.
    if (!reusable && !bitmap.AllocateUncleared(width, height, kFormatArgb32)) {
      return kImageNotConverted;
    }
    if (!tiff->Decode(context, &bitmap)) return kImageNotConverted;
    if (AddBitmapPage(document, &bitmap) != 0) return kImageNotConverted;
  }
  return 0;
}

int AddTiffPages(PdfDocument* document, LPCWSTR source) {
  ModuleManager* modules = ModuleManager::Get();
  CodecModuleManager* codecs = modules ? modules->GetCodecModuleManager() : nullptr;
  TiffModule* tiff = codecs ? codecs->tiff_module : nullptr;
  if (!tiff) return kImageNotConverted;
  const std::unique_ptr<FileRead, ReleaseFile> file(OpenFileRead(source));
  if (!file) return kImageNotConverted;
  TiffContext* context = tiff->CreateDecoder(file.get());
  if (!context) return kImageNotConverted;
  const int result = AddTiffFrames(document, tiff, context);
  tiff->DestroyDecoder(context);
  return result;
}

int AddPages(PdfDocument* document, LPCWSTR source, FileTypeCode type) {
  switch (type) {
    case kBmpFile:
    case kGifFile:
    case kJpegFile:
    case kPngFile:
      return AddImageFilePage(document, source);
    case kTiffFile:
      return AddTiffPages(document, source);
    default:
      return kImageNotConverted;
  }
}

}  // namespace

int ImageToPdf(LPCWSTR source, LPCWSTR destination, FileTypeCode type) {
  try {
    PdfDocument document;
    document.CreateNewDoc();
    const int result = AddPages(&document, source, type);
    if (result != 0) return result;
    if (PdfDictionary* info = document.GetInfo()) info->SetAtString("Producer", kProducer);
    const ByteString path = ByteString::FromUnicode(destination);
    const bool written = WriteViaTemporaryFile(path.GetCStr(), [&](const char* temporary) {
      PdfCreator creator(&document);
      return creator.Create(temporary, 0);
    });
    return written ? kConversionSucceeded : kDestinationNotWritten;
  } catch (...) {
    return kExceptionCaught;
  }
}
