// Which glyph and character each code of a simple font gets, per branch of
// the Type 1 and TrueType glyph maps, and what pdftoppm draws for the
// common branches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/page/pdf_font.h"
#include "tests/pdf/page/font_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using fonttest::FileObject;
using fonttest::FontFile;
using fonttest::FontProgram;

// Glyphs of the bar fonts (bar_fonts.py).
constexpr int32_t kSpace = 1, kA = 2, kB = 3, kC = 4, kEuro = 5;
// Means that no glyph was assigned, unlike 0, the font's own missing glyph, which rows expect
// where a lookup ran but found nothing.
constexpr int32_t kNone = -1;

// The glyph and the character expected for one code; a unicode of 0 means the code yields no
// character.
struct Expect {
  uint32_t code;
  int32_t glyph;
  char16_t unicode;
};

// One font to build and what its codes must give. The encoding text must be empty rather than
// null, because its first character is read without a check.
struct Row {
  const char* what;
  std::string program;  // bar font file; empty for none
  const char* subtype;  // TrueType or Type1
  int flags;
  const char* encoding;  // the Encoding entry's text; empty for none
  std::vector<Expect> expects;
};

// The font's dictionary text for a row, embedding its program as object 20.
std::vector<FileObject> RowObjects(const Row& row) {
  // The file name decides how the program is embedded: bars.cff goes in as FontFile3 with subtype
  // Type1C, and any other as a TrueType FontFile2. The numbers are fixed: 10 is the font, 11 its
  // descriptor and 20 the program.
  const bool cff = row.program == "bars.cff";
  std::string font = std::string("<< /Type /Font /Subtype /") + row.subtype +
                     " /BaseFont /Bars /FontDescriptor 11 0 R";
  if (*row.encoding) font += std::string(" /Encoding ") + row.encoding;
  font += " >>";
  std::string descriptor = "<< /Type /FontDescriptor /FontName /Bars /Flags " +
                           std::to_string(row.flags);
  if (!row.program.empty()) descriptor += cff ? " /FontFile3 20 0 R" : " /FontFile2 20 0 R";
  descriptor += " >>";
  std::vector<FileObject> objects = {{10, font}, {11, descriptor}};
  if (!row.program.empty()) {
    objects.push_back(
        FontProgram(20, fonttest::BarFont(row.program), cff ? 3 : 2, cff ? "Type1C" : ""));
  }
  return objects;
}

// Builds a fresh file for each row and compares every listed code. A row whose file or font fails
// to load ends the whole run through ASSERT, so the rows after it go unchecked, while a wrong
// glyph or character is only recorded.
void CheckRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FontFile file(RowObjects(row));
    ASSERT_TRUE(file.opened());
    PdfFont* font = file.Font(10);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->IsEmbedded(), !row.program.empty());
    for (const Expect& expect : row.expects) {
      EXPECT_EQ(font->GlyphFromCharCode(expect.code), expect.glyph) << "code " << expect.code;
      EXPECT_EQ(font->UnicodeFromCharCode(expect.code), expect.unicode) << "code " << expect.code;
    }
  }
}

// Bits of the descriptor's Flags entry as the PDF standard defines them: bit 3 for symbolic and
// bit 6 for nonsymbolic.
constexpr int kSymbolic = 4, kNonsymbolic = 32;

// The bar fonts lead 'A' to a different glyph through each cmap: kA through (3,1), kB through
// (3,0) and kC through (1,0). The glyph found therefore tells which cmap was chosen, for instance
// kC for a nonsymbolic font that has both (1,0) and (3,0), but kB for a symbolic one.
TEST(FontGlyphMap, TrueTypeBranches) {
  // In the row with names, Differences starts at 65, so .notdef lands on 'A' and B on 'B'. A
  // symbolic font with only (3,0) finds glyphs but no characters; once a (1,0) cmap is there as
  // well, characters come from MacRoman, where 0xDB is U+00A4 even though it has no glyph.
  CheckRows({
      {"non-symbolic, WinAnsi, (3,1): by Unicode", "bars-unicode.ttf", "TrueType", kNonsymbolic,
       "/WinAnsiEncoding", {{'A', kA, u'A'}, {0x80, kEuro, 0x20AC}, {'b', 0, u'b'}}},
      {"non-symbolic, WinAnsi, (3,0) only: symbol codes", "bars-symbol.ttf", "TrueType",
       kNonsymbolic, "/WinAnsiEncoding", {{'A', kB, u'A'}, {0x80, kEuro, 0x20AC}}},
      {"non-symbolic, WinAnsi, (1,0) only: by the Roman code", "bars-roman.ttf", "TrueType",
       kNonsymbolic, "/WinAnsiEncoding", {{'A', kC, u'A'}, {' ', kSpace, u' '}}},
      {"non-symbolic, (3,1) beats (1,0)", "bars-unicode-roman.ttf", "TrueType", kNonsymbolic,
       "/WinAnsiEncoding", {{'A', kA, u'A'}}},
      {"non-symbolic, (1,0) beats (3,0)", "bars-symbol-roman.ttf", "TrueType", kNonsymbolic,
       "/WinAnsiEncoding", {{'A', kC, u'A'}}},
      {"symbolic, WinAnsi: still by names", "bars-unicode-symbol.ttf", "TrueType", kSymbolic,
       "/WinAnsiEncoding", {{'A', kA, u'A'}}},
      {"names: .notdef draws the space, others by glyph name", "bars-unicode.ttf", "TrueType",
       kNonsymbolic,
       "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /.notdef /B] >>",
       {{'A', kSpace, 0}, {'B', kB, u'B'}}},
      {"symbolic, no encoding, (3,0): codes through the symbol page", "bars-symbol.ttf",
       "TrueType", kSymbolic, "", {{'A', kB, 0}, {0x80, kEuro, 0}, {'Z', kNone, 0}}},
      {"symbolic, (3,0) and (1,0): characters by MacRoman", "bars-symbol-roman.ttf", "TrueType",
       kSymbolic, "", {{'A', kB, u'A'}, {0xDB, kNone, 0xA4}}},
      {"symbolic, Differences over (3,0): characters by name", "bars-unicode-symbol.ttf",
       "TrueType", kSymbolic, "<< /Differences [65 /Euro] >>", {{'A', kB, 0x20AC}}},
      {"symbolic, (1,0) only: codes straight", "bars-roman.ttf", "TrueType", kSymbolic, "",
       {{'A', kC, u'A'}, {'B', 0, u'B'}}},
      {"symbolic, (3,1) only: codes as characters", "bars-unicode.ttf", "TrueType", kSymbolic,
       "", {{'A', kA, u'A'}, {'B', 0, u'B'}}},
  });
}

TEST(FontGlyphMap, Type1Branches) {
  // A number in Differences restarts the count: 65 gives B and 66 .notdef, then 68 gives space, 69
  // Euro and 70, which is 'F', zzz. The last row shows that such names also win over the program's
  // own encoding in a symbolic font.
  CheckRows({
      {"standard encoding by glyph name", "bars.cff", "Type1", kNonsymbolic, "",
       {{'A', kA, u'A'}, {'C', kC, u'C'}, {0x80, kNone, 0}}},
      // zzz names no glyph of the list: its code reads as itself.
      {"Differences by glyph name; .notdef and space without glyph become spaces", "bars.cff",
       "Type1", kNonsymbolic, "<< /Differences [65 /B /.notdef 68 /space /Euro /zzz] >>",
       {{'A', kB, u'B'}, {'B', kNone, u' '}, {'D', kSpace, u' '}, {'E', kEuro, 0x20AC},
        {'F', 0, u'F'}}},
      {"symbolic: the program's own encoding", "bars.cff", "Type1", kSymbolic, "",
       {{'A', kA, u'A'}, {'B', kB, u'B'}, {0x80, kNone, 0}}},
      {"symbolic with names", "bars.cff", "Type1", kSymbolic,
       "<< /Differences [65 /C] >>", {{'A', kC, u'C'}}},
  });
}

TEST(FontGlyphMap, EmbeddedType1ProgramAndSubstitutes) {
  const std::string program = fonttest::UrwType1("NimbusSans-Regular");
  ASSERT_FALSE(program.empty());
  // Font 10 embeds its program and has no Widths, so its widths must come from the program. Fonts
  // 12 and 13 have no program and need substitute faces.
  FontFile file({
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 11 0 R"
           " /Encoding /WinAnsiEncoding >>"},
      {11, "<< /Type /FontDescriptor /Flags 32 /FontFile 20 0 R >>"},
      FontProgram(20, program, 1),
      {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      {13, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"},
  });
  ASSERT_TRUE(file.opened());
  PdfFont* embedded = file.Font(10);
  ASSERT_NE(embedded, nullptr);
  ASSERT_TRUE(embedded->IsEmbedded());
  FT_Face face = embedded->GetEngineFont().GetFace();
  for (const auto& [code, name] : std::vector<std::pair<uint32_t, const char*>>{
           {'A', "A"}, {0x80, "Euro"}, {0xE9, "eacute"}, {0x8A, "Scaron"}}) {
    const int32_t glyph = embedded->GlyphFromCharCode(code);
    // Stops before FreeType is asked for the name of a missing glyph.
    ASSERT_GT(glyph, 0) << name;
    char glyph_name[64] = {};
    FT_Get_Glyph_Name(face, glyph, glyph_name, sizeof glyph_name);
    // Glyph names are compared because glyph numbers depend on how the installed font file is laid
    // out.
    EXPECT_STREQ(glyph_name, name);
  }
  EXPECT_EQ(embedded->UnicodeFromCharCode(0x8A), 0x0160);
  // The 1229-unit advance of the program's own A: measured, not given.
  EXPECT_EQ(embedded->GetCharWidth('A'), 667);

  // Substitutes: a text face by Unicode, the Symbol face by glyph name.
  PdfFont* helvetica = file.Font(12);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_FALSE(helvetica->IsEmbedded());
  // The number depends on the substitute face, so only the presence of a glyph is checked.
  EXPECT_GT(helvetica->GlyphFromCharCode('A'), 0);
  EXPECT_EQ(helvetica->UnicodeFromCharCode(0x80), 0x20AC);
  PdfFont* symbol = file.Font(13);
  ASSERT_NE(symbol, nullptr);
  // In the Symbol encoding the code of 'a' stands for the Greek alpha.
  EXPECT_EQ(symbol->UnicodeFromCharCode('a'), 0x03B1);
  EXPECT_GT(symbol->GlyphFromCharCode('a'), 0);
  EXPECT_FALSE(symbol->HasUnicodeEncoding());
}

// The height in pixels of the dark run in the column band of the first
// glyph, at 72 dpi.
int DarkHeight(const pagetest::Rendered& page) {
  // Only the first and last dark rows count, so light rows between them are included in the
  // height. Rows 40 to 179 give 179 - 40 + 1 = 140, and a page without dark pixels gives 0.
  int top = -1, bottom = -1;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width / 2; ++x) {
      // Without the cast a white 0xFF would read as -1 where char is signed, and count as dark.
      if (static_cast<uint8_t>(page.Pixel(x, y)[0]) < 128) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

TEST(FontGlyphMap, PdftoppmDrawsTheGlyphWeMap) {
  // The expects lists stay empty because the height drawn is compared with the box our own font
  // reports.
  const std::vector<Row> rows = {
      {"non-symbolic with (3,1)", "bars-unicode-symbol.ttf", "TrueType", kNonsymbolic,
       "/WinAnsiEncoding", {}},
      {"symbolic with (3,0)", "bars-unicode-symbol.ttf", "TrueType", kSymbolic, "", {}},
      {"Type 1 by name", "bars.cff", "Type1", kNonsymbolic, "<< /Differences [65 /C] >>", {}},
  };
  // Outlives the loop; each row writes page.pdf again in the same folder.
  const kqtest::TempDir folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // 200 pt text: a bar of t thousandths is t / 5 pixels high at 72 dpi.
    FontFile file(RowObjects(row), "BT /F1 200 Tf 10 0 Td (A) Tj ET",
                  "<< /Font << /F1 10 0 R >> >>");
    ASSERT_TRUE(file.opened());
    PdfFont* font = file.Font(10);
    ASSERT_NE(font, nullptr);
    IntRect box;
    font->GetCharBBox('A', box, 0);
    const std::string path = folder.Join("page.pdf");
    kqtest::WriteFileBytes(path, file.bytes());
    const int drawn = DarkHeight(pagetest::Render(path, 72));
    // A top of 700 thousandths means 140 pixels. Comparing with the top alone works only for bars
    // that stand on the baseline, and a wrong glyph is noticed only if its bar differs in height.
    // The 1.5 pixels leave room for rounding and soft edges.
    EXPECT_NEAR(drawn, box.top / 5.0, 1.5) << "glyph " << font->GlyphFromCharCode('A');
  }
}

}  // namespace
