// Opens a PDF and does the work of "qpdf --check": walks the pages, loads
// every object and decodes every stream. Prints the page count. Built by
// bench/parse-large-pdf.sh.
//   parse_large_pdf FILE
#include <cstdio>

#include "codec/codec_module_manager.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_stream_accessor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  // The codec manager is attached through ModuleManager::Get(), so the module manager has to be
  // created first.
  ModuleManager::Create();
  CodecModuleManager* codecs = CodecModuleManager::Create();
  ModuleManager::Get()->SetCodecModuleManager(codecs);

  // A failed open sets this instead of returning, so that both managers are still destroyed at the
  // end.
  int status = 0;
  {
    // The enclosing block ends the parser's life before the managers are destroyed below.
    PdfParser parser;
    const int result = parser.StartParse(argv[1]);
    if (result != kPdfParseSuccess) {
      std::fprintf(stderr, "%s: cannot open (result %d)\n", argv[1], result);
      status = 1;
    } else {
      PdfDocument* doc = parser.GetDocument();
      const int pages = doc->GetPageCount();
      for (int i = 0; i < pages; ++i) {
        if (!doc->GetPage(i)) std::fprintf(stderr, "page %d is missing\n", i + 1);
      }
      uint64_t decoded = 0;
      // Object numbers start at 1, as 0 heads the free list in a PDF, and the last number is
      // included. Numbers that give no object, or one that is not a stream, are passed over.
      for (uint32_t objnum = 1; objnum <= parser.GetLastObjNum(); ++objnum) {
        const PdfObject* object = doc->GetTable()->GetIndirectObject(objnum);
        if (const PdfStream* stream = object ? object->AsStream() : nullptr) {
          PdfStreamAccessor accessor;
          accessor.LoadAllData(stream, false, 0, false);
          decoded += accessor.GetSize();
        }
      }
      // The page count goes alone to standard output; the byte total goes to standard error, so a
      // script can capture the count by itself.
      std::printf("%d\n", pages);
      std::fprintf(stderr, "%llu bytes of stream data decoded\n",
                   static_cast<unsigned long long>(decoded));
    }
  }
  ModuleManager::Destroy();
  CodecModuleManager::Destroy(codecs);
  return status;
}
