#include "app/image_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/write_route_results.h"
#include "base/geometry.h"
#include "base/memory_manager.h"
#include "codec/fax_module.h"
#include "codec/jpeg_module.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "pdf/page/pdf_image.h"
#include "platform/user/window.h"

namespace {

constexpr int kJpegQuality = 40;
constexpr char kImageName[] = "KVX1";

using CodecOutput = std::unique_ptr<uint8_t, MemFreeDeleter>;

struct ScreenDpi {
  int x = 0;
  int y = 0;
};

ScreenDpi GetScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const ScreenDpi dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
  ReleaseDC(nullptr, screen);
  return dpi;
}

// A side of less than half a point would round to an empty page, which
// readers refuse or replace with a page of their own: it keeps one point.
int PointsOf(int pixels, int dpi) { return std::max(1, RoundToInt(pixels * 72.0f / dpi)); }

enum class BilevelPalette { kBlackIsZero, kWhiteIsZero, kColoured };

BilevelPalette ClassifyBilevelPalette(const RasterBitmap& bitmap) {
  constexpr uint32_t kRgb = 0xFFFFFF;
  const uint32_t first = bitmap.GetPaletteArgb(0) & kRgb;
  const uint32_t second = bitmap.GetPaletteArgb(1) & kRgb;
  if (first == 0 && second == kRgb) return BilevelPalette::kBlackIsZero;
  if (first == kRgb && second == 0) return BilevelPalette::kWhiteIsZero;
  return BilevelPalette::kColoured;
}

// The fax codec reads 1 as white, so rows whose palette has white at index
// 0 go to it inverted.
bool EncodeG4(const RasterBitmap& bitmap, bool invert, CodecOutput* data, uint32_t* size) {
  ModuleManager* modules = ModuleManager::Get();
  FaxModule* fax = modules ? modules->GetFaxModule() : nullptr;
  const uint8_t* rows = bitmap.BufferPointer();
  if (!fax || !rows) return false;
  std::vector<uint8_t> inverted;
  const size_t row_bytes = static_cast<size_t>(bitmap.GetPitch()) * bitmap.GetHeight();
  if (invert) {
    inverted.assign(rows, rows + row_bytes);
    for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(~byte);
    rows = inverted.data();
  }
  uint8_t* out = nullptr;
  if (!fax->EncodeG4(rows, bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPitch(), &out, size)) {
    return false;
  }
  data->reset(out);
  return true;
}

using OwnedDict = std::unique_ptr<PdfDictionary, PdfObjectRelease>;

// A stream of the data and the dictionary (given its Length), made an
// indirect object of the table: its number, or 0 when a part of it cannot be
// allocated (the data and the dictionary are then freed).
uint32_t AddIndirectStream(PdfObjectTable* table, CodecOutput data, uint32_t size, OwnedDict dict) {
  if (!data || !dict || !dict->SetAtInteger("Length", static_cast<int32_t>(size))) return 0;
  auto* stream = new PdfStream(data.get(), size, dict.get());
  if (!stream) return 0;
  data.release();
  dict.release();
  return table->AddIndirectObject(stream);
}

// The bilevel image as a CCITT Group 4 image stream; its number, or 0.
uint32_t AddFaxImage(PdfObjectTable* table, const RasterBitmap& bitmap, CodecOutput code,
                     uint32_t code_size) {
  OwnedDict parms(new PdfDictionary());
  OwnedDict dict(new PdfDictionary());
  if (!parms || !dict || !parms->SetAtInteger("K", -1) ||
      !parms->SetAtInteger("Columns", bitmap.GetWidth())) {
    return 0;
  }
  dict->SetAt("DecodeParms", parms.release());
  const bool described =
      dict->SetAtName("Type", "XObject") && dict->SetAtName("Subtype", "Image") &&
      dict->SetAtInteger("Width", bitmap.GetWidth()) &&
      dict->SetAtInteger("Height", bitmap.GetHeight()) &&
      dict->SetAtInteger("BitsPerComponent", 1) && dict->SetAtName("ColorSpace", "DeviceGray") &&
      dict->SetAtName("Filter", "CCITTFaxDecode");
  if (!described) return 0;
  return AddIndirectStream(table, std::move(code), code_size, std::move(dict));
}

// Resources naming the image as the page's only XObject; their number, or 0.
uint32_t AddImageResources(PdfObjectTable* table, uint32_t image_number) {
  OwnedDict xobjects(new PdfDictionary());
  OwnedDict resources(new PdfDictionary());
  if (!xobjects || !resources || !xobjects->SetAtReference(kImageName, table, image_number)) {
    return 0;
  }
  resources->SetAt("XObject", xobjects.release());
  return table->AddIndirectObject(resources.release());
}

// The content that draws the image over the whole page; its number, or 0.
uint32_t AddImageContent(PdfObjectTable* table, int width_pt, int height_pt) {
  ByteString content;
  content.Format("q %d 0 0 %d 0 0 cm /%s Do Q\n", width_pt, height_pt, kImageName);
  const size_t size = content.AsView().GetLength();
  CodecOutput data(static_cast<uint8_t*>(MemAlloc(size)));
  if (!data) return 0;
  std::memcpy(data.get(), content.GetPtr(), size);
  return AddIndirectStream(table, std::move(data), static_cast<uint32_t>(size),
                           OwnedDict(new PdfDictionary()));
}

// The image, its Resources and the content drawing it over the whole page,
// written straight into the page dictionary. False when the image cannot be
// encoded or a part of the page cannot be allocated.
bool BuildFaxImageXObject(PdfDocument* document, PdfDictionary* page_dict,
                          const RasterBitmap& bitmap, bool invert, int width_pt, int height_pt) {
  CodecOutput code;
  uint32_t code_size = 0;
  if (!EncodeG4(bitmap, invert, &code, &code_size)) return false;
  PdfObjectTable* table = document->GetTable();
  const uint32_t image = AddFaxImage(table, bitmap, std::move(code), code_size);
  const uint32_t resources = image ? AddImageResources(table, image) : 0;
  const uint32_t contents = resources ? AddImageContent(table, width_pt, height_pt) : 0;
  return contents && page_dict->SetAtReference("Resources", table, resources) &&
         page_dict->SetAtReference("Contents", table, contents);
}

// Builds the JPEG image's page in the page dictionary, drawn by generated
// content over the whole page.
bool BuildJpegImagePage(PdfDocument* document, PdfDictionary* page_dict, const JpegPageImage& jpeg,
                        int width_pt, int height_pt) {
  std::unique_ptr<PdfImage> image(new PdfImage(document));
  if (!image || !image->SetJpegData(jpeg.data.get(), jpeg.size)) return false;
  PdfPage page;
  page.Load(document, page_dict, false);
  auto* object = new PdfImageObject();
  if (!object) return false;
  object->SetImage(image.release());
  object->matrix = Matrix(static_cast<float>(width_pt), 0, 0, static_cast<float>(height_pt), 0, 0);
  object->CalcBoundingBox();
  page.InsertObject(page.GetObjectList().GetTailPosition(), object);
  return PdfContentGenerator(&page).GenerateContent();
}

struct PageSize {
  int width_pt = 0;
  int height_pt = 0;
};

// A new last page of the document, its MediaBox set for an image of the
// pixel size; null when the screen's resolution or the page tree fails.
PdfDictionary* AppendImagePage(PdfDocument* document, int width, int height, PageSize* size) {
  const ScreenDpi dpi = GetScreenDpi();
  if (dpi.x <= 0 || dpi.y <= 0) return nullptr;
  size->width_pt = PointsOf(width, dpi.x);
  size->height_pt = PointsOf(height, dpi.y);
  PdfDictionary* page_dict = document->InsertPage(document->GetPageCount());
  if (!page_dict) return nullptr;
  const bool sized = page_dict->SetAtRect(
      "MediaBox",
      FloatRect(0, static_cast<float>(size->width_pt), 0, static_cast<float>(size->height_pt)));
  return sized ? page_dict : nullptr;
}

// Quality 40: an 8-bit bitmap is made RGB first.
bool AddJpegImage(PdfDocument* document, PdfDictionary* page_dict, RasterBitmap* bitmap,
                  const PageSize& size) {
  if (bitmap->GetBitsPerPixel() == kFormat8 && !bitmap->ChangeFormat(kFormat24)) return false;
  JpegPageImage jpeg;
  return EncodeJpegPageImage(*bitmap, &jpeg) &&
         BuildJpegImagePage(document, page_dict, jpeg, size.width_pt, size.height_pt);
}

}  // namespace

bool EncodeJpegPageImage(const RasterBitmap& bitmap, JpegPageImage* image) {
  ModuleManager* modules = ModuleManager::Get();
  JpegModule* jpeg = modules ? modules->GetJpegModule() : nullptr;
  if (!jpeg) return false;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  if (!jpeg->Encode(&bitmap, &out, &size, kJpegQuality)) return false;
  image->data.reset(out);
  image->size = size;
  image->width = bitmap.GetWidth();
  image->height = bitmap.GetHeight();
  return true;
}

int AddJpegPage(PdfDocument* document, const JpegPageImage& image) {
  PageSize size;
  PdfDictionary* page_dict = AppendImagePage(document, image.width, image.height, &size);
  if (!page_dict) return kImageNotConverted;
  return BuildJpegImagePage(document, page_dict, image, size.width_pt, size.height_pt)
             ? 0
             : kImageNotConverted;
}

int AddBitmapPage(PdfDocument* document, RasterBitmap* bitmap) {
  if (!bitmap) return kImageNotConverted;
  PageSize size;
  PdfDictionary* page_dict =
      AppendImagePage(document, bitmap->GetWidth(), bitmap->GetHeight(), &size);
  if (!page_dict) return kImageNotConverted;
  bool built = false;
  switch (bitmap->GetBitsPerPixel()) {
    case kFormatBilevel: {
      const BilevelPalette palette = ClassifyBilevelPalette(*bitmap);
      built = palette == BilevelPalette::kColoured
                  ? AddJpegImage(document, page_dict, bitmap, size)
                  : BuildFaxImageXObject(document, page_dict, *bitmap,
                                         palette == BilevelPalette::kWhiteIsZero, size.width_pt,
                                         size.height_pt);
      break;
    }
    case kFormat8:
    case kFormat24:
    case kFormat32:
      built = AddJpegImage(document, page_dict, bitmap, size);
      break;
    default:
      break;
  }
  return built ? 0 : kImageNotConverted;
}
