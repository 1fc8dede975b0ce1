// Parses a PDF and interprets the content of every page into page objects,
// text measured in the file's own fonts. Prints the page count and the
// objects made by kind. Built by bench/interpret-pages.sh.
//   interpret_pages FILE
#include <cstdio>

#include "codec/codec_module_manager.h"
#include "graphics/graphics_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/page.h"

namespace {

// Objects by kind (index 1 to 5), those inside form objects included.
void CountObjects(const PdfPageObjectHolder* holder, long* counts) {
  for (PtrList::Node* node = holder->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const auto* object = static_cast<const PdfPageObject*>(node->data);
    ++counts[object->GetKind()];
    if (object->GetKind() != kFormObject) continue;
    const PdfForm* form = static_cast<const PdfFormObject*>(object)->form;
    if (form) CountObjects(form, counts);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  ModuleManager::Create();
  CodecModuleManager* codecs = CodecModuleManager::Create();
  // Fonts take their faces from the graphics module's font manager.
  GraphicsModule::Create();
  ModuleManager::Get()->SetCodecModuleManager(codecs);
  ModuleManager::Get()->InitPageModule();

  int status = 0;
  {
    PdfParser parser;
    const int result = parser.StartParse(argv[1]);
    if (result != kPdfParseSuccess) {
      std::fprintf(stderr, "%s: cannot open (result %d)\n", argv[1], result);
      status = 1;
    } else {
      PdfDocument* document = parser.GetDocument();
      long counts[6] = {};
      const int pages = document->GetPageCount();
      for (int i = 0; i < pages; ++i) {
        PdfPage page;
        page.Load(document, document->GetPage(i), false);
        PdfContentParseOptions options;
        page.ParseContent(&options);
        CountObjects(&page, counts);
      }
      std::printf("%d text %ld path %ld image %ld shading %ld form %ld\n", pages, counts[1],
                  counts[2], counts[3], counts[4], counts[5]);
    }
  }
  ModuleManager::Destroy();
  CodecModuleManager::Destroy(codecs);
  return status;
}
