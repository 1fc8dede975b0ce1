// Documents with fonts for the font tests: the bar fonts that
// tests/support/bar_fonts.py writes with fontTools, Type 1 programs of the
// installed URW fonts, and a parsed one-page file holding font objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/page/page.h"
#include "tests/pdf/page/page_test_support.h"

class PdfFont;

namespace fonttest {

// A bar font's bytes ("bars-unicode.ttf", "bars.cff"; see bar_fonts.py).
std::string BarFont(const std::string& file);
// Glyph n of a bar font is (n + 1) * 100 font units high, in thousandths
// of an em for its units per em.
int32_t BarTop(int32_t glyph, int32_t units_per_em);
// An installed URW Type 1 program ("NimbusSans-Regular").
std::string UrwType1(const std::string& name);

struct FileObject {
  uint32_t objnum;
  std::string body;  // the dictionary of a stream
  std::string data = {};
  bool stream = false;
};

// A parsed file of one 200 x 100 page (object 3) whose content is object 4;
// further objects should be numbered from 10.
class FontFile {
 public:
  FontFile(const std::vector<FileObject>& objects, const std::string& content = "",
           const std::string& resources = "<< >>");
  // A file made elsewhere.
  explicit FontFile(std::string bytes);
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile();

  bool opened() const { return parsed_ && parsed_->opened(); }
  const std::string& bytes() const { return bytes_; }
  PdfDocument* document() { return parsed_->document(); }
  // The font of object `objnum`, through the document's resource cache.
  PdfFont* Font(uint32_t objnum);
  // The first page with its content interpreted.
  PdfPage* ParsePage();

 private:
  pagetest::PageModules modules_;
  std::string bytes_;
  std::unique_ptr<pagetest::ParsedDocument> parsed_;
  std::unique_ptr<PdfPage> page_;
};

// A file object holding a font program, as FontFile (1), FontFile2 (2) or
// FontFile3 (3, with `subtype`) streams hold them.
FileObject FontProgram(uint32_t objnum, const std::string& program, int kind,
                       const std::string& subtype = "");

}  // namespace fonttest
