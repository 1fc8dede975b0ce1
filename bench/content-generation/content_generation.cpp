// content_generation COUNT OUT.pdf: a page of COUNT objects, paths and
// images in turn (each path with a colour of its own, the images placing
// sixteen shared XObjects), generated and written. Prints the seconds of
// generation and of writing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "codec/codec_module_manager.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "pdf/page/path_object.h"
#include "pdf/page/pdf_image.h"

namespace {

constexpr int kImages = 16;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The cached image of a new indirect 8 x 8 XObject.
PdfImage* SharedImage(PdfDocument* document, int seed) {
  RasterBitmap bitmap;
  bitmap.Allocate(8, 8, kFormat24);
  for (int y = 0; y < 8; ++y) {
    // The sum is cut to its low 8 bits: image 15 reaches 240 + 23 × 7 = 401, stored as 145. The
    // seed makes the sixteen images differ.
    for (int i = 0; i < 24; ++i) bitmap.RowPointer(y)[i] = static_cast<uint8_t>(seed * 16 + i * y);
  }
  PdfImage image(document);
  image.SetBitmap(&bitmap, false);
  PdfStream* stream = image.GetStream();
  // The stream joins the document's table first and is then looked up through the document's
  // cache, whose image the page objects share.
  document->GetTable()->AddIndirectObject(stream);
  return DocResourceCache::Of(document)->GetImage(stream);
}

void FillPage(PdfDocument* document, PdfPage* page, int count) {
  PdfImage* images[kImages];
  for (int i = 0; i < kImages; ++i) images[i] = SharedImage(document, i);
  PdfColorSpace* rgb = ColorSpaceByName("DeviceRGB");
  PtrList::Node* last = nullptr;
  for (int i = 0; i < count; ++i) {
    // Objects step right by one unit and up by one after 600 of them: object 601 lies at (1, 1).
    // Positions repeat after 600 × 780 = 468000 objects.
    const float x = static_cast<float>(i % 600);
    const float y = static_cast<float>(i / 600 % 780);
    PdfPageObject* object = nullptr;
    if (i % 2 == 0) {
      auto* path = new PdfPathObject();
      path->path.GetModify()->AppendRect(x, y, x + 5.5f, y + 3.25f);
      path->fill_type = kFillNonZero;
      // 7, 11 and 13 share no factor, so over the even i a colour returns after 1001 paths. The
      // remainders keep each component below 1.
      const float color[] = {(i % 7) / 7.0f, (i % 11) / 11.0f, (i % 13) / 13.0f};
      path->states.color_state.SetFillColor(rgb, color, 3);
      object = path;
    } else {
      auto* image = new PdfImageObject();
      // Images have odd i, so i / 2 counts them from 0; i = 33 gives 16 % 16, the first image
      // again.
      image->SetImage(images[i / 2 % kImages]);
      image->matrix = Matrix(12, 0, 0, 8, x, y);
      object = image;
    }
    last = page->InsertObject(last, object);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: content_generation COUNT OUT.pdf\n");
    return 2;
  }
  // Text that does not start with a number gives 0, and the page then stays empty.
  const int count = std::atoi(argv[1]);
  ModuleManager::Create();
  CodecModuleManager* codecs = CodecModuleManager::Create();
  ModuleManager::Get()->SetCodecModuleManager(codecs);
  ModuleManager::Get()->InitPageModule();
  ModuleManager::Get()->InitRenderModule();
  double generate_seconds = 0;
  double write_seconds = 0;
  bool written = false;
  {
    // This block ends the document's life before the module managers are destroyed below.
    PdfDocument document;
    document.CreateNewDoc();
    PdfDictionary* dict = document.InsertPage(0);
    // Images reach at most 599 + 12 across and 779 + 8 up, so the objects stay inside 612 by 792.
    dict->SetAtRect("MediaBox", FloatRect(0, 612, 0, 792));
    auto page = std::make_unique<PdfPage>();
    page->Load(&document, dict, false);
    FillPage(&document, page.get(), count);

    // The page is already filled here, so the time covers generation alone.
    const auto generate_start = std::chrono::steady_clock::now();
    PdfContentGenerator(page.get()).GenerateContent();
    generate_seconds = Seconds(generate_start);

    const auto write_start = std::chrono::steady_clock::now();
    PdfCreator creator(&document);
    written = creator.Create(argv[2], 0);
    write_seconds = Seconds(write_start);
    // The page goes while the document it was loaded from still exists.
    page.reset();
  }
  ModuleManager::Destroy();
  // Destroyed after ModuleManager, which was given this pointer.
  CodecModuleManager::Destroy(codecs);
  if (!written) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  std::printf("%.6f %.6f\n", generate_seconds, write_seconds);
  return 0;
}
