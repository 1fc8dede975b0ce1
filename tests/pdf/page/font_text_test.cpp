// Text read with real fonts from files of an independent writer: our
// Unicode text and word extents against pdftotext's, our font kinds
// against pdffonts', and stock fonts generated into documents.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/text_object.h"
#include "pdf/page/text_state.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/pdf/page/font_test_support.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/pdf/page/text_words.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using pagetest::OurWords;
using pagetest::PdftotextWords;
using pagetest::Word;

using fonttest::FontFile;

// Lines of text in standard fonts, and a Type 3 font defined in the
// program itself, which ghostscript turns into a Type 3 font of the PDF.
const std::string kProgram = std::string(R"(%!PS
<< /PageSize [300 200] >> setpagedevice
/SANS findfont 12 scalefont setfont
20 160 moveto (Hello World, again.) show
/SERIF findfont 14 scalefont setfont
20 130 moveto (Quick brown fox) show
/MONO findfont 10 scalefont setfont
20 100 moveto (fixed pitch text) show
)") + pagetest::kBars3FontDefinition + R"(/Bars3 findfont 20 scalefont setfont
20 60 moveto (ABBA AB) show
showpage
)";

// The program with its three text fonts, written by ghostscript.
std::string WrittenByGhostscript(const std::string& sans, const std::string& serif,
                                 const std::string& mono, const kqtest::TempDir& folder) {
  std::string program = kProgram;
  program = std::regex_replace(program, std::regex("SANS"), sans);
  program = std::regex_replace(program, std::regex("SERIF"), serif);
  program = std::regex_replace(program, std::regex("MONO"), mono);
  kqtest::WriteFileBytes(folder.Join("text.ps"), program);
  const kqtest::ProcessResult result = kqtest::RunProgram(
      "/usr/bin/gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                      "-sOutputFile=" + folder.Join("text.pdf"), folder.Join("text.ps")});
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  return folder.Join("text.pdf");
}

void CompareWords(const std::string& path, bool extents) {
  FontFile file(kqtest::ReadFileBytes(path));
  ASSERT_TRUE(file.opened());
  const std::vector<Word> ours = OurWords(file.ParsePage());
  const std::vector<Word> theirs = PdftotextWords(path);
  ASSERT_EQ(theirs.size(), 11u);  // three lines of three words, two of bars
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, theirs[i].text);
    if (!extents) continue;
    EXPECT_NEAR(ours[i].x_min, theirs[i].x_min, 0.05) << theirs[i].text;
    EXPECT_NEAR(ours[i].x_max, theirs[i].x_max, 0.05) << theirs[i].text;
  }
}

TEST(FontText, WordsOfEmbeddedFontsMatchPdftotext) {
  const kqtest::TempDir folder;
  CompareWords(WrittenByGhostscript("NimbusSans-Regular", "NimbusRoman-Regular",
                                    "NimbusMonoPS-Regular", folder),
               true);
}

TEST(FontText, TextOfStandardFontsNotEmbeddedMatchesPdftotext) {
  const kqtest::TempDir folder;
  // Substitutes measure otherwise than the fonts the writer measured with.
  CompareWords(WrittenByGhostscript("Helvetica", "Times-Roman", "Courier", folder), false);
}

// pdffonts' rows: type, embedded and ToUnicode by object number.
struct FontRow {
  std::string type;
  bool embedded;
  bool to_unicode;
};

std::map<uint32_t, FontRow> PdffontsRows(const std::string& path) {
  const kqtest::ProcessResult result =
      kqtest::RunProgram(kqtest::FindOnPath("pdffonts"), {path});
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  static const std::regex kRow(
      R"((Type 1C|Type 1|TrueType|Type 3)\s+\S+\s+(yes|no)\s+(?:yes|no)\s+(yes|no)\s+(\d+)\s+0)");
  std::map<uint32_t, FontRow> rows;
  for (std::sregex_iterator it(result.out.begin(), result.out.end(), kRow), end; it != end; ++it) {
    rows[std::stoul((*it)[4])] = {(*it)[1], (*it)[2] == "yes", (*it)[3] == "yes"};
  }
  return rows;
}

TEST(FontText, FontKindsAgreeWithPdffonts) {
  const kqtest::TempDir folder;
  fonttest::FileObject program =
      fonttest::FontProgram(20, fonttest::BarFont("bars-unicode.ttf"), 2);
  // One file of our own adds a TrueType font with a ToUnicode map.
  std::string own_bytes;
  {
    FontFile own({{10, "<< /Type /Font /Subtype /TrueType /BaseFont /Bars /FirstChar 65"
                     " /LastChar 65 /Widths [600] /FontDescriptor 11 0 R /ToUnicode 12 0 R"
                     " /Encoding /WinAnsiEncoding >>"},
                {11, "<< /Type /FontDescriptor /FontName /Bars /Flags 32 /FontFile2 20 0 R >>"},
                {12, "", "beginbfchar <41> <0042> endbfchar", true},
                program},
                 "BT /F1 10 Tf (A) Tj ET", "<< /Font << /F1 10 0 R >> >>");
    own_bytes = own.bytes();
  }
  kqtest::WriteFileBytes(folder.Join("own.pdf"), own_bytes);
  const std::vector<std::string> paths = {
      folder.Join("own.pdf"),
      WrittenByGhostscript("NimbusSans-Regular", "NimbusRoman-Regular", "Courier", folder)};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    FontFile file(kqtest::ReadFileBytes(path));
    ASSERT_TRUE(file.opened());
    const std::map<uint32_t, FontRow> rows = PdffontsRows(path);
    ASSERT_FALSE(rows.empty());
    for (const auto& [objnum, row] : rows) {
      SCOPED_TRACE(objnum);
      PdfFont* font = file.Font(objnum);
      ASSERT_NE(font, nullptr);
      const char* type = font->GetFontType() == PdfFont::kType3      ? "Type 3"
                         : font->GetFontType() == PdfFont::kTrueType ? "TrueType"
                                                                     : "Type 1";
      EXPECT_EQ(row.type.substr(0, row.type == "Type 1C" ? 6 : std::string::npos), type);
      // A Type 3 font is drawn by the document's own procedures.
      EXPECT_EQ(font->IsEmbedded() || font->GetFontType() == PdfFont::kType3, row.embedded);
      EXPECT_EQ(font->GetFontDict()->KeyExist("ToUnicode"), row.to_unicode);
    }
  }
}

TEST(FontText, StockFallbackFontGeneratedIntoTwoDocuments) {
  // Text in a font the resources lack falls back to the stock Helvetica.
  FontFile file({}, "BT /Missing 12 Tf 10 50 Td (Hi) Tj ET");
  ASSERT_TRUE(file.opened());
  PdfPage* parsed = file.ParsePage();
  ASSERT_EQ(parsed->GetObjectList().GetCount(), 1);
  const auto* shown =
      static_cast<const PdfTextObject*>(parsed->GetObjectList().GetHeadPosition()->data);
  PdfFont* stock = shown->states.text_state.GetObject()->font;
  ASSERT_EQ(stock, PdfFont::GetStockFont("Helvetica"));
  EXPECT_EQ(stock->GetDocument(), nullptr);
  EXPECT_GT(stock->GetCharWidth('H'), 0);

  const kqtest::TempDir folder;
  std::unique_ptr<PdfDocument> documents[2];
  std::unique_ptr<PdfPage> pages[2];
  for (int i = 0; i < 2; ++i) {
    documents[i] = std::make_unique<PdfDocument>();
    documents[i]->CreateNewDoc();
    pages[i] = pagetest::NewPage(documents[i].get(), 200, 100);
    auto* text = static_cast<PdfTextObject*>(PdfPageObject::Clone(shown));
    pages[i]->InsertObject(pages[i]->GetObjectList().GetTailPosition(), text);
    PdfContentGenerator(pages[i].get()).GenerateContent();
    const std::string path = folder.Join("stock" + std::to_string(i) + ".pdf");
    pagetest::WriteDocument(documents[i].get(), path);
    writertest::ExpectQpdfAcceptsAsIs(path);
  }
  // Each document holds a copy of its own: the first going leaves the
  // second and the stock font whole.
  pages[0].reset();
  documents[0].reset();
  EXPECT_EQ(stock->GetFontDict()->GetString("BaseFont"), "Helvetica");
  const std::string path = folder.Join("again.pdf");
  pagetest::WriteDocument(documents[1].get(), path);
  writertest::ExpectQpdfAcceptsAsIs(path);
  const std::vector<Word> words = PdftotextWords(path);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "Hi");
}

TEST(FontText, ExtGStateFontsLoadAsTfDoes) {
  // A Type 3 font set through gs measures its glyph with the page's
  // resources as Tf would.
  FontFile file({{10, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
                      " /FontBBox [0 0 0 0] /CharProcs << /a 11 0 R >>"
                      " /Encoding << /Differences [97 /a] >> >>"},
                 {11, "", "500 0 d0 BT /F2 1 Tf (x) Tj ET", true}},
                "/GS1 gs BT (a) Tj ET",
                "<< /ExtGState << /GS1 << /Font [10 0 R 14] >> >>"
                " /Font << /F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>");
  ASSERT_TRUE(file.opened());
  PdfPage* page = file.ParsePage();
  ASSERT_EQ(page->GetObjectList().GetCount(), 1);
  const auto* text = static_cast<const PdfTextObject*>(page->GetObjectList().GetHeadPosition()->data);
  const PdfTextState* state = text->states.text_state.GetObject();
  EXPECT_EQ(state->font, file.Font(10));
  EXPECT_FLOAT_EQ(state->font_size, 14);
  const FloatRect box = text->GetBoxRect();
  EXPECT_GT(box.right, box.left);
}

}  // namespace
