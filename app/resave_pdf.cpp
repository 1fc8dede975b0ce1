// The route of a source that is a PDF file already: parsed, given the
// product as its Producer, and written again in full.
#include <memory>

#include "app/convert_file.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/write_route_results.h"
#include "app/write_via_temporary_file.h"
#include "base/byte_string.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "platform/text/code_page.h"

namespace {

constexpr char kProducer[] = "Kovra Quillet Version 3.0.0.1221";

// Every re-saved file names the product: in the Info dictionary the file
// has, or in a new one named by the written trailer. False when memory runs
// out for it.
bool SetProducer(PdfParser& parser) {
  PdfDocument* document = parser.GetDocument();
  if (PdfDictionary* info = document->GetInfo()) return info->SetAtString("Producer", kProducer);
  PdfDictionary* trailer = parser.GetTrailer();
  PdfObject* stored = trailer->GetElement("Info");
  // Not what the format asks for, but met: the dictionary stands in the
  // trailer itself.
  if (PdfDictionary* direct = stored ? stored->AsDictionary() : nullptr) {
    return direct->SetAtString("Producer", kProducer);
  }
  std::unique_ptr<PdfDictionary, PdfObjectRelease> info(new PdfDictionary());
  if (!info || !info->SetAtString("Producer", kProducer)) return false;
  PdfObjectTable* table = document->GetTable();
  return trailer->SetAtReference("Info", table, table->AddIndirectObject(info.release()));
}

struct DeleteParser {
  void operator()(PdfParser* parser) const { delete parser; }
};

int Resave(const char* source, const ByteString& destination) {
  // The parser owns the document it opens.
  std::unique_ptr<PdfParser, DeleteParser> parser(new PdfParser());
  if (!parser || parser->StartParse(source) != kPdfParseSuccess) return kPdfOpenFailed;
  // Out of memory the file is not written rather than written without
  // the product's name.
  if (!SetProducer(*parser)) return kDestinationNotWritten;
  const bool written = WriteViaTemporaryFile(destination.GetCStr(), [&](const char* path) {
    PdfCreator creator(parser->GetDocument());
    // Objects the opening did not load are loaded now, by the writer or
    // for the Producer; one that could not be allocated would be missing.
    return creator.Create(path, 0) && !parser->OutOfMemory();
  });
  return written ? kConversionSucceeded : kDestinationNotWritten;
}

}  // namespace

int ResavePdfWithProducer(LPCWSTR source, LPCWSTR destination) {
  char source_path[kPathBufferLength];
  // A path that does not fit is not cut to another file's name.
  if (WideCharToMultiByte(CP_ACP, 0, source, -1, source_path, sizeof source_path, nullptr,
                          nullptr) == 0) {
    return kPdfOpenFailed;
  }
  try {
    return Resave(source_path, ByteString::FromUnicode(destination));
  } catch (...) {
    return kExceptionCaught;
  }
}
