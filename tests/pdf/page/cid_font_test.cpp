// Composite fonts: glyphs by CIDToGIDMap, CID or charmap; widths from W and
// DW; boxes; vertical advances and origins from W2 and DW2; substitutes of
// Japanese fonts; and the Chinese TrueType fonts of Chinese systems.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "graphics/graphics_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/cid_font.h"
#include "pdf/page/cid_metrics.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/japan1_vertical.h"
#include "pdf/page/pdf_cmap.h"
#include "pdf/page/to_unicode_map.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/page/cjk_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

struct TestFonts {
  std::string unicode_ttf, sjis_ttf, cids_cff;
};

// A file that cannot be opened gives an empty string, which FontDocument takes to mean a font that
// is not embedded.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const TestFonts& Fonts() {
  static const kqtest::TempDir folder;
  // The script runs once per process, on the first call, and later calls share the bytes. The
  // folder is declared first because this initializer writes into it.
  static const TestFonts fonts = [] {
    const kqtest::ProcessResult result =
        kqtest::RunProgram("/usr/bin/python3", {KQ_CID_FONT_SCRIPT, folder.path()});
    EXPECT_TRUE(result.ExitedWith(0)) << result.err;
    return TestFonts{ReadBytes(folder.Join("unicode.ttf")), ReadBytes(folder.Join("sjis.ttf")),
                     ReadBytes(folder.Join("cids.cff"))};
  }();
  return fonts;
}

// The box of bar glyph k, as the font measures it (a sixty-fourth more on top).
IntRect Bar(int k) {
  const int top = 100 * k;
  // For k = 3 the top is 300 + 300 / 64 = 304, by integer division. Glyph 0 has no bar and so an
  // empty box.
  return k ? IntRect{50, top + top / 64, 450, 0} : IntRect{0, 0, 0, 0};
}

struct FontCase {
  const char* what;
  std::string subtype;   // of the descendant
  std::string program;   // "": not embedded
  std::string encoding;  // the Type0 font's Encoding value
  std::string extra;     // more entries of the descendant
  uint32_t code;
  // -1 where the code leads to no glyph.
  int32_t glyph;
  int32_t width;
  IntRect box;
  int16_t vertical_advance, origin_x, origin_y;
};

// A document whose object 3 is the Type0 font of the case; an embedded
// CMap is object 8, a CIDToGIDMap stream object 7.
std::string FontDocument(const FontCase& c) {
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  builder.AddObject(3, "<< /Type /Font /Subtype /Type0 /BaseFont /CidBars /Encoding " +
                           c.encoding + " /DescendantFonts [4 0 R] >>");
  builder.AddObject(4, "<< /Type /Font /Subtype /" + c.subtype +
                           " /BaseFont /CidBars /CIDSystemInfo << /Registry (Adobe) /Ordering "
                           "(Japan1) /Supplement 6 >> /FontDescriptor 5 0 R " + c.extra + " >>");
  const bool cff = c.subtype == "CIDFontType0";
  std::string descriptor =
      "<< /Type /FontDescriptor /FontName /CidBars /Flags 4 /FontBBox [0 -200 1000 800] "
      "/ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80";
  // A CFF program belongs under FontFile3 and a TrueType one under FontFile2; without a program
  // the descriptor names neither, and the font needs a substitute.
  if (!c.program.empty()) descriptor += cff ? " /FontFile3 6 0 R" : " /FontFile2 6 0 R";
  builder.AddObject(5, descriptor + " >>");
  if (!c.program.empty()) {
    builder.AddStream(6, cff ? "/Subtype /CIDFontType0C" : "", c.program, true);
  }
  // Two bytes per CID, high byte first: CID 1 gives glyph 4. The map ends after CID 2, so CID 9
  // lies beyond it. This stream is in every document but counts only where the case's extra
  // entries refer to it.
  builder.AddStream(7, "", "\x00\x00\x00\x04\xFF\xFF"s, true);
  builder.AddStream(8, "/Type /CMap",
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> def\n"
                    "1 begincodespacerange <00> <FF> endcodespacerange\n"
                    "1 begincidchar <41> 3 endcidchar\n",
                    true);
  builder.EndSection();
  return builder.Finish();
}

class CidFont : public OwnMachineRootTest {
 protected:
  void SetUp() override {
    OwnMachineRootTest::SetUp();
    GraphicsModule::Create();
    scope_ = std::make_unique<cjktest::CjkScope>();
    ModuleManager::Get()->InitPageModule();
    ModuleManager::Get()->InitRenderModule();
    scope_->PutDataFile(cjktest::BuiltDataFile());
  }
  void TearDown() override {
    // The document goes first, and the font with it, while the scope it was loaded in still
    // exists.
    document_.reset();
    scope_.reset();
    OwnMachineRootTest::TearDown();
  }

  // The font of object 3 of the document, owned by its resource cache.
  PdfFont* LoadFont(const std::string& bytes) {
    // Replaces the previous document, whose cache owned the font returned before, so a pointer
    // from an earlier call must not be used after this.
    document_ = std::make_unique<pagetest::ParsedDocument>(bytes);
    if (!document_->opened()) return nullptr;
    PdfObject* object = document_->document()->GetTable()->GetIndirectObject(3);
    const PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
    return dict ? DocResourceCache::Of(document_->document())->GetFont(dict) : nullptr;
  }

  std::unique_ptr<cjktest::CjkScope> scope_;
  std::unique_ptr<pagetest::ParsedDocument> document_;
};

TEST_F(CidFont, GlyphWidthBoxAndVerticalMetrics) {
  const TestFonts& fonts = Fonts();
  // CIDs 1 and 2 get their metrics from the list, 4 and 5 share the range's, and CID 3 falls to
  // DW2. Each triple is advance, origin x, origin y, whereas DW2 gives origin y first: 900, then
  // the advance -1100.
  const std::string w2 = "/W2 [1 [-900 250 800 -950 260 810] 4 5 -700 300 850] /DW2 [900 -1100]";
  const FontCase cases[] = {
      {"TrueType, Identity-H, CIDToGIDMap Identity, W of both forms", "CIDFontType2",
       fonts.unicode_ttf, "/Identity-H", "/CIDToGIDMap /Identity /DW 900 /W [1 [600 700] 3 4 650]",
       3, 3, 650, Bar(3), -1000, 450, 880},
      {"TrueType, CIDToGIDMap stream", "CIDFontType2", fonts.unicode_ttf, "/Identity-H",
       "/CIDToGIDMap 7 0 R /DW 900 /W [1 [600 700]]", 1, 4, 600, Bar(4), -1000, 450, 880},
      {"TrueType, CIDToGIDMap stream too short for the CID", "CIDFontType2", fonts.unicode_ttf,
       "/Identity-H", "/CIDToGIDMap 7 0 R", 9, -1, 1000, Bar(0), -1000, 500, 880},
      {"CFF, Identity-V, W2 as a list", "CIDFontType0", fonts.cids_cff, "/Identity-V",
       "/W [2 [710]] " + w2, 2, 2, 710, Bar(2), -950, 260, 810},
      {"CFF, Identity-V, W2 as a range", "CIDFontType0", fonts.cids_cff, "/Identity-V", w2, 5, 5,
       1000, Bar(5), -700, 300, 850},
      {"CFF, Identity-V, DW and DW2", "CIDFontType0", fonts.cids_cff, "/Identity-V",
       "/DW 800 " + w2, 3, 3, 800, Bar(3), -1100, 400, 900},
      {"TrueType, embedded CMap: its CID is the glyph", "CIDFontType2", fonts.unicode_ttf,
       "8 0 R", "", 0x41, 3, 1000, Bar(3), -1000, 500, 880},
      // Kept as it has been read: without CIDToGIDMap, a Shift-JIS charmap
      // is asked for the CID (843) rather than for the code.
      {"TrueType, 90ms-RKSJ-H, Shift-JIS charmap", "CIDFontType2", fonts.sjis_ttf,
       "/90ms-RKSJ-H", "", 0x82A0, 5, 1000, Bar(5), -1000, 500, 880},
  };
  // Where W2 has no entry, the origin's x is expected at half of DW, not of the glyph's own width:
  // in the first case DW 900 gives 450 although W sets the width to 650.
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.what);
    PdfFont* font = LoadFont(FontDocument(c));
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsCIDFont());
    EXPECT_TRUE(font->IsEmbedded());
    EXPECT_EQ(font->GlyphFromCharCode(c.code), c.glyph);
    EXPECT_EQ(font->GetCharWidth(c.code), c.width);
    IntRect box;
    font->GetCharBBox(c.code, box, 0);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    // Vertical metrics are asked for by CID, while glyph, width and box above take the character
    // code.
    const uint16_t cid = font->CidFromCharCode(c.code);
    int16_t vx = 0, vy = 0;
    font->GetVertOrigin(cid, vx, vy);
    EXPECT_EQ(font->GetVertWidth(cid), c.vertical_advance);
    EXPECT_EQ(vx, c.origin_x);
    EXPECT_EQ(vy, c.origin_y);
  }
}

TEST_F(CidFont, SubstituteOfAJapaneseFontShowsBackslashAsSlash) {
  // The empty program keeps the font from being embedded. FontDocument does not read the zeros at
  // the end.
  FontCase c{"", "CIDFontType2", "", "/UniJIS-UCS2-H", "/DW 1000", 0, 0, 0, {}, 0, 0, 0};
  PdfFont* font = LoadFont(FontDocument(c));
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->IsEmbedded());
  FT_Face face = font->GetEngineFont().GetFace();
  ASSERT_NE(face, nullptr) << "a substitute face";
  // FT_Get_Char_Index looks in the selected charmap, so the Unicode one has to be chosen before
  // the slash is looked up.
  ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  const int32_t slash = static_cast<int32_t>(FT_Get_Char_Index(face, '/'));
  ASSERT_GT(slash, 0);
  EXPECT_EQ(font->GlyphFromCharCode(0x5C), slash);
  EXPECT_EQ(font->GlyphFromCharCode(0x2F), slash);
  EXPECT_EQ(font->UnicodeFromCharCode(0x3042), 0x3042);
  const WideString text = font->GetUnicodeText(0x4E00);
  ASSERT_EQ(text.GetLength(), 1);
  EXPECT_EQ(text[0], u'\u4E00');
}

TEST_F(CidFont, WithoutTheDataFileCidsAreZeroAndWidthsDefault) {
  // The old scope is ended before the new one is made; the assignment alone would construct the
  // second while the first was still alive.
  scope_.reset();
  scope_ = std::make_unique<cjktest::CjkScope>();  // an empty package folder
  ModuleManager::Get()->InitPageModule();
  FontCase c{"", "CIDFontType2", "", "/90ms-RKSJ-H", "/DW 640 /W [1 [300]]", 0, 0, 0, {}, 0, 0, 0};
  PdfFont* font = LoadFont(FontDocument(c));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->CidFromCharCode(0x82A0), 0);
  // The code's CID is 0, and W only covers CID 1, so DW applies.
  EXPECT_EQ(font->GetCharWidth(0x82A0), 640);
  // Splitting into characters works without the data file: 0x41 is one byte, and 0x82 0xA0 make a
  // single two-byte code.
  EXPECT_EQ(font->CountChars("\x41\x82\xA0"), 2);
}

TEST_F(CidFont, ChineseTrueTypeFontsAreCompositeOnChineseSystems) {
  const std::string dict =
      "<< /Type /Font /Subtype /TrueType /BaseFont /#CB#CE#CC#E5 /FontDescriptor 5 0 R >>";
  for (const char* code_page : {"936", "950", "1252"}) {
    SCOPED_TRACE(code_page);
    WriteSettings(std::string("ansi-code-page = ") + code_page + "\n");
    kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
    builder.AddObject(3, dict);
    builder.AddObject(5, "<< /Type /FontDescriptor /FontName /#CB#CE#CC#E5 /Flags 4 >>");
    builder.EndSection();
    PdfFont* font = LoadFont(builder.Finish());
    ASSERT_NE(font, nullptr);
    const bool chinese = std::string(code_page) != "1252";
    EXPECT_EQ(font->IsCIDFont(), chinese);
    // For 1252 the font is not composite, so the cast below would be wrong for it.
    if (!chinese) continue;
    auto* cid_font = static_cast<PdfCidFont*>(font);
    EXPECT_EQ(cid_font->GetCMap()->GetName(), "GBK-EUC-H");
    // A one-byte letter is half an em wide and a two-byte character a full one, while the control
    // code 0x1F takes no room.
    EXPECT_EQ(font->GetCharWidth(0x41), 500);
    EXPECT_EQ(font->GetCharWidth(0x1F), 0);
    EXPECT_EQ(font->GetCharWidth(0xB0A1), 1000);
    EXPECT_EQ(font->UnicodeFromCharCode(0xB0A1), 0x554A);
    EXPECT_EQ(font->CharCodeFromUnicode(0x554A), 0xB0A1);
  }
}

TEST_F(CidFont, AnyStemWidthStillPicksASubstitute) {
  // The first two are the ends of the 32-bit integer range, where further arithmetic easily
  // overflows. The font sets neither W nor DW, so the width stays at the default of 1000.
  for (const char* stem_v : {"2147483647", "-2147483648", "-1080764955"}) {
    SCOPED_TRACE(stem_v);
    kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
    builder.AddObject(3, "<< /Type /Font /Subtype /Type0 /BaseFont /CidBars /Encoding "
                         "/90ms-RKSJ-H /DescendantFonts [4 0 R] >>");
    builder.AddObject(4, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CidBars "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> "
                         "/FontDescriptor 5 0 R >>");
    builder.AddObject(5, std::string("<< /Type /FontDescriptor /FontName /CidBars /Flags 4 "
                                     "/StemV ") + stem_v + " >>");
    builder.EndSection();
    PdfFont* font = LoadFont(builder.Finish());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCharWidth(0x82A0), 1000);
  }
}

TEST_F(CidFont, ToUnicodeFallsBackToTheCharsetItNames) {
  ToUnicodeMap map;
  map.Parse("/CIDInit /ProcSet findresource begin\n/Adobe-Japan1-UCS2 usecmap\n"
            "1 beginbfchar <0001> <0041> endbfchar\n");
  EXPECT_EQ(map.GetCharset(), kCharsetJapan1);
  const WideString mapped = map.Lookup(1);
  // No bfchar entry covers 843, so it is read as a CID of the charset named by usecmap, which
  // gives U+3042. Code 1 has its own entry, and that one counts.
  const WideString fallback = map.Lookup(843);
  ASSERT_EQ(mapped.GetLength(), 1);
  EXPECT_EQ(mapped[0], u'A');
  ASSERT_EQ(fallback.GetLength(), 1);
  EXPECT_EQ(fallback[0], u'\u3042');
  EXPECT_TRUE(map.Lookup(0x7FFFFFFF).IsEmpty());
}

TEST_F(CidFont, JapaneseVerticalTableMovesTheBox) {
  // A test entry: a quarter turn and an offset of 127/127 em up.
  static const Japan1VerticalEntry kEntry[] = {{4162, {0, 127, 128, 0, 0, 127}}};
  // The table is shared by the whole process and only points at the entries, so they are static,
  // and the table is emptied again before the test ends.
  Japan1Vertical() = {kEntry, 1};
  const Matrix matrix = Japan1VerticalMatrix(kEntry[0]);
  // In the entry 127 stands for 1 and 128 for -1; the offset is scaled to a thousand units per em,
  // so 127 gives 1000.
  EXPECT_FLOAT_EQ(matrix.b, 1.0f);
  EXPECT_FLOAT_EQ(matrix.c, -1.0f);
  EXPECT_FLOAT_EQ(matrix.f, 1000.0f);
  EXPECT_EQ(FindJapan1Vertical(4161), nullptr);
  FontCase c{"", "CIDFontType2", "", "/Identity-H", "", 0, 0, 0, {}, 0, 0, 0};
  PdfFont* font = LoadFont(FontDocument(c));
  ASSERT_NE(font, nullptr);
  IntRect plain, moved;
  Japan1Vertical() = {};
  font->GetCharBBox(4163, plain, 0);
  Japan1Vertical() = {kEntry, 1};
  font->GetCharBBox(4162, moved, 0);
  // With the table empty the same CID is measured unturned, as the base for the expected box.
  Japan1Vertical() = {};
  IntRect expected;
  font->GetCharBBox(4162, expected, 0);  // not cached: above 255
  if (expected.left == expected.right) GTEST_SKIP() << "the substitute has no glyph for CID 4162";
  // The matrix takes (x, y) to (-y, x + 1000). The old top therefore becomes the left edge with
  // its sign changed, and the old left edge plus 1000 becomes the bottom.
  EXPECT_EQ(moved.left, -expected.top);
  EXPECT_EQ(moved.right, -expected.bottom);
  EXPECT_EQ(moved.bottom, expected.left + 1000);
  EXPECT_EQ(moved.top, expected.right + 1000);
}

}  // namespace

namespace {

TEST(CidFontWidths, TheFirstEntryHoldingACidCounts) {
  pdftest::ObjectPtr w = pdftest::Parse(
      "[10 20 500 15 [700 710] 0 65535 900 5 /x 6 [300] 30 25 400 12 [1 2 3]]");
  // One value is kept per entry. CID 15 is in the range 10-20 as well as in the later list, and
  // the earlier 500 wins over 700. The range 0-65535 catches the rest, so 21 gives 900 and no
  // lookup here comes back null.
  CidMetrics widths(1);
  widths.Load(w->AsArray());
  const std::pair<uint16_t, int32_t> expected[] = {
      {10, 500}, {15, 500}, {20, 500}, {21, 900}, {0, 900}, {9, 900}, {65535, 900},
  };
  for (const auto& [cid, width] : expected) {
    const int32_t* found = widths.Find(cid);
    ASSERT_NE(found, nullptr) << cid;
    EXPECT_EQ(found[0], width) << cid;
  }
  pdftest::ObjectPtr w2 = pdftest::Parse("[3 [-900 1 2] 5 4 -1 -2 -3 100000 100001 1 2 3]");
  // Three values per entry, and Find points at the first, so index 2 is the last of CID 3's
  // triple. The range from 100000 lies beyond the 16-bit CIDs and must not be cut down to 65535,
  // which still finds nothing.
  CidMetrics vertical(3);
  vertical.Load(w2->AsArray());
  ASSERT_NE(vertical.Find(3), nullptr);
  EXPECT_EQ(vertical.Find(3)[2], 2);
  EXPECT_EQ(vertical.Find(4), nullptr);  // the range 5-4 is empty
  EXPECT_EQ(vertical.Find(65535), nullptr);
}

}  // namespace
