// Helpers of the file parser tests: opening bytes, walking what opened, the
// documents every suite builds, and a security handler over the test cipher.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "tests/support/pdf_file_builder.h"

namespace parsertest {

// A parser over bytes held in memory for its whole life.
class OpenedFile {
 public:
  explicit OpenedFile(std::string bytes);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  int result() const { return result_; }
  PdfParser& parser() { return *parser_; }
  PdfDocument* document() { return parser_->GetDocument(); }
  const std::string& bytes() const { return bytes_; }
  // The object through the document's table; null when it does not load.
  PdfObject* Object(uint32_t objnum);
  // The object's text (WriteObjectText), "null" when it does not load.
  std::string Text(uint32_t objnum);

 private:
  std::string bytes_;
  PdfParser* parser_;
  int result_;
};

// Walks every page, loads every object and decodes every stream, asks the
// other questions a user asks, and returns how many objects loaded.
uint32_t LoadEverything(PdfParser& parser);

// Catalog (1), page tree (2) and `pages` pages (3, 5, ...), each followed by
// its content stream (4, 6, ...), deflated when `flate`.
void AddPages(kqtest::PdfFileBuilder& builder, int pages, bool flate = true);
// A builder of the PDF `version` (after `prefix`) whose trailer names the
// catalog as Root, holding what AddPages adds.
kqtest::PdfFileBuilder PagedBuilder(const std::string& version, int pages, bool flate = true,
                                    const std::string& prefix = "");

// One- or two-section documents of every cross-reference kind, each valid.
struct Fixture {
  std::string name;
  std::string bytes;
};
std::vector<Fixture> ValidFixtures();

// qpdf's standard output; the calling test fails when qpdf is missing or
// does not end with `status` (0 clean, 3 warnings such as a reconstructed
// file).
std::string Qpdf(const std::vector<std::string>& arguments, int status = 0);

// The filter name the test security handler is registered under.
constexpr char kTestFilter[] = "KQTestXor";

// What the test security handler does; set before opening.
struct TestHandlerBehaviour {
  bool refuse = false;          // Init refuses the dictionary
  bool crypto_fails = false;    // the crypto handler's Init fails
  int created = 0;              // handlers made so far
};
TestHandlerBehaviour& TestHandler();
// Registers the test handler's creator under kTestFilter in the current
// module manager.
void RegisterTestHandler();

}  // namespace parsertest
