/*
 * Supplies the font tests with font programs and small PDFs around them. BarFont and UrwType1
 * deliver a program's bytes, FontProgram wraps them in a stream object, and FontFile writes such
 * objects into a file and parses it. Font and ParsePage then work on that parsed document.
 */
#include "tests/pdf/page/font_test_support.h"

#include <gtest/gtest.h>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"
#include "tests/support/process_runner.h"

namespace fonttest {
namespace {

bool WriteBarFonts(const std::string& folder) {
  const kqtest::ProcessResult result =
      kqtest::RunProgram("/usr/bin/python3", {KQ_BAR_FONT_SCRIPT, folder});
  // Recorded without stopping the test; the result also goes back to MadeOnce.
  if (!result.ExitedWith(0)) ADD_FAILURE() << "bar_fonts.py failed: " << result.err;
  return result.ExitedWith(0);
}

const std::string& BarFontFolder() {
  // A static local, so a process asks MadeOnce once however many fonts it reads.
  static const std::string written =
      kqtest::MadeOnce("bar-fonts", kqtest::ScriptRecipe(KQ_BAR_FONT_SCRIPT), WriteBarFonts);
  return written;
}

}  // namespace

std::string BarFont(const std::string& file) {
  return kqtest::ReadFileBytes(BarFontFolder() + "/" + file);
}

int32_t BarTop(int32_t glyph, int32_t units_per_em) {
  // Both are integer divisions: the first drops the fraction, the second rounds to nearest. Glyph
  // 0 gives 49 at 2048 units per em but 48 at 1000, where 48.8 is cut to 48.
  const int32_t height = (glyph + 1) * 100 * units_per_em / 2048;
  return (height * 1000 + units_per_em / 2) / units_per_em;
}

std::string UrwType1(const std::string& name) {
  return kqtest::ReadFileBytes("/usr/share/fonts/type1/urw-base35/" + name + ".t1");
}

FileObject FontProgram(uint32_t objnum, const std::string& program, int kind,
                       const std::string& subtype) {
  std::string dict = subtype.empty() ? "" : "/Subtype /" + subtype;
  // Kinds 1 and 2 alike give the whole size as Length1.
  if (kind != 3) dict += " /Length1 " + std::to_string(program.size());
  return {objnum, dict, program, true};
}

FontFile::FontFile(const std::vector<FileObject>& objects, const std::string& content,
                   const std::string& resources) {
  kqtest::EnsureGraphicsModule();
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
                       " /Resources " + resources + " >>");
  builder.AddStream(4, "", content);
  for (const FileObject& object : objects) {
    if (object.stream) {
      builder.AddStream(object.objnum, object.body, object.data);
    } else {
      builder.AddObject(object.objnum, object.body);
    }
  }
  builder.EndSection();
  bytes_ = builder.Finish();
  parsed_ = std::make_unique<pagetest::ParsedDocument>(bytes_);
  EXPECT_TRUE(parsed_->opened());
}

FontFile::FontFile(std::string bytes) : bytes_(std::move(bytes)) {
  kqtest::EnsureGraphicsModule();
  parsed_ = std::make_unique<pagetest::ParsedDocument>(bytes_);
}

FontFile::~FontFile() {
  // The page was loaded from the document, so it must go first.
  page_.reset();
  parsed_.reset();
}

PdfFont* FontFile::Font(uint32_t objnum) {
  const PdfObject* object = document()->GetTable()->GetIndirectObject(objnum);
  const PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
  DocResourceCache* cache = DocResourceCache::Of(document());
  // Null when the object is missing or is no dictionary.
  return cache && dict ? cache->GetFont(dict) : nullptr;
}

PdfPage* FontFile::ParsePage() {
  // Replaces the page of an earlier call, so pointers into that one end here.
  page_ = std::make_unique<PdfPage>();
  page_->Load(document(), document()->GetPage(0), false);
  PdfContentParseOptions options;
  page_->ParseContent(&options);
  return page_.get();
}

}  // namespace fonttest
