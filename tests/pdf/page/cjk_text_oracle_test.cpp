// Text in composite fonts against pdftotext: a page shows a line in each of
// five predefined CMaps (fonts not embedded) and one in an embedded
// Identity-H font with a ToUnicode map. Our Unicode text must equal
// pdftotext's, word by word, and our word extents (widths from W and DW)
// its -bbox extents within 0.05 pt.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graphics_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/page.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/text_object.h"
#include "platform/text/code_page.h"
#include "tests/pdf/page/cjk_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/pdf/page/text_words.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using pagetest::OurWords;
using pagetest::PdftotextWords;
using pagetest::Word;

using namespace std::string_literals;

// Gives an empty string when the file cannot be opened.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The script writes the font into a folder that lasts until the program ends. If it fails, the
// check records that and the test goes on with whatever bytes were read.
std::string UnicodeFont() {
  static const kqtest::TempDir folder;
  const kqtest::ProcessResult result =
      kqtest::RunProgram("/usr/bin/python3", {KQ_CID_FONT_SCRIPT, folder.path()});
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  return ReadBytes(folder.Join("unicode.ttf"));
}

// The text is a std::string because two-byte Unicode codes contain zero bytes, at which a plain C
// string would end.
struct Line {
  const char* cmap;
  const char* ordering;
  const char* widths;  // the descendant's DW and W
  std::string text;    // the string's bytes
};

// Writes a PDF hex string: 82 A0 becomes <82A0>. The loop takes unsigned bytes because a negative
// one would index before the digits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

// The same bytes go to pdftotext as a file and to our parser from memory, so a difference comes
// from the reading and not from the input.
TEST(CjkText, WordsAndExtentsMatchPdftotext) {
  cjktest::CjkScope scope;
  scope.PutDataFile(cjktest::BuiltDataFile());
  GraphicsModule::Create();
  pagetest::PageModules modules;
  // Each text has a space with a width of its own, so a wrong space width moves the second word.
  // In the first line the space is CID 231, 500 wide, and 82A0 is CID 843, 950 wide. At 12 pt the
  // first word runs from 10 to 33.4, (950 + 1000) * 12 / 1000 further on, and the second starts 6
  // pt later at 39.4.
  const Line lines[] = {
      {"90ms-RKSJ-H", "Japan1", "/DW 1000 /W [231 [500] 843 [950]]",
       "\x82\xA0\x82\xA2\x20\x93\xFA\x96\x7B"},
      {"GBK-EUC-H", "GB1", "/DW 980 /W [7716 [333] 4000 5000 900]",
       "\xC4\xE3\xBA\xC3\x20\xCA\xC0\xBD\xE7"},
      {"ETen-B5-H", "CNS1", "/DW 1000 /W [13648 [250]]", "\xA7\x41\xA6\x6E\x20\xA5\x40\xAC\xC9"},
      {"KSCms-UHC-H", "Korea1", "/DW 920 /W [1 [300]]", "\xBE\xC8\xB3\xE7\x20\xBC\xBC\xB0\xE8"},
      {"UniJIS-UCS2-H", "Japan1", "/DW 1000 /W [1 [400] 843 845 870]",
       "\x30\x42\x30\x44\x00\x20\x65\xE5\x67\x2C"s},
  };
  kqtest::PdfFileBuilder builder;
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string fonts, content = "BT\n";
  // Each font takes three numbers: the font, its descendant and the descriptor. Five fonts use 10
  // to 24, which stays clear of the embedded font's 40 to 44.
  uint32_t objnum = 10;
  for (size_t i = 0; i < std::size(lines); ++i) {
    const Line& line = lines[i];
    const std::string name = "F" + std::to_string(i);
    fonts += "/" + name + " " + std::to_string(objnum) + " 0 R ";
    builder.AddObject(objnum, "<< /Type /Font /Subtype /Type0 /BaseFont /KovraCjk /Encoding /" +
                                  std::string(line.cmap) + " /DescendantFonts [" +
                                  std::to_string(objnum + 1) + " 0 R] >>");
    builder.AddObject(objnum + 1,
                      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KovraCjk /CIDSystemInfo "
                      "<< /Registry (Adobe) /Ordering (" +
                          std::string(line.ordering) + ") /Supplement 2 >> /FontDescriptor " +
                          std::to_string(objnum + 2) + " 0 R " + line.widths + " >>");
    builder.AddObject(objnum + 2,
                      "<< /Type /FontDescriptor /FontName /KovraCjk /Flags 4 /FontBBox [0 -120 "
                      "1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 "
                      "/StemV 80 >>");
    // Tm sets the position outright, so a line does not depend on the widths of the one before.
    // The lines step from (10, 180) to (22, 80), and the left edges differ so that a mix-up of
    // lines shows in the extents.
    content += "/" + name + " 12 Tf 1 0 0 1 " + std::to_string(10 + 3 * i) + " " +
               std::to_string(180 - 25 * i) + " Tm " + Hex(line.text) + " Tj\n";
    objnum += 3;
  }
  // The embedded font: CIDs 3, 4 and 5 are its glyphs of "A", U+3042, U+4E00.
  fonts += "/E 40 0 R";
  builder.AddObject(40,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /CidBars /Encoding "
                    "/Identity-H /DescendantFonts [41 0 R] /ToUnicode 44 0 R >>");
  // CID 4 is 1000 wide and the others take the default 700. The text 3, 4, 5, 3 is thus 3100
  // units, 37.2 pt at 12 pt, and runs from 20 to 57.2.
  builder.AddObject(41,
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CidBars "
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                    "/FontDescriptor 42 0 R /CIDToGIDMap /Identity /DW 700 /W [4 [1000]] >>");
  builder.AddObject(42,
                    "<< /Type /FontDescriptor /FontName /CidBars /Flags 4 /FontBBox [0 0 "
                    "1000 600] /ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 "
                    "/FontFile2 43 0 R >>");
  builder.AddStream(43, "", UnicodeFont(), true);
  // The text comes from this map alone: the ordering is Identity, which names no character
  // collection, and the CIDs are glyph numbers.
  builder.AddStream(44, "",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                    "3 beginbfchar <0003> <0041> <0004> <3042> <0005> <4E00> endbfchar\n"
                    "endcmap end end\n",
                    true);
  content += "/E 12 Tf 1 0 0 1 20 30 Tm <0003000400050003> Tj\nET\n";
  // The page is added after the loop because its resources list the fonts collected there.
  builder.AddObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Resources << /Font << " +
                        fonts + " >> >> >>");
  builder.AddStream(4, "", content, false);
  builder.EndSection();
  const std::string bytes = builder.Finish();

  kqtest::TempDir folder;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pdftotext opens it.
  std::ofstream(folder.Join("cjk.pdf"), std::ios::binary) << bytes;
  const std::vector<Word> theirs = PdftotextWords(folder.Join("cjk.pdf"));

  pagetest::ParsedDocument parsed(bytes);
  ASSERT_TRUE(parsed.opened());
  PdfPage page;
  page.Load(parsed.document(), parsed.document()->GetTable()->GetIndirectObject(3)->AsDictionary(),
            false);
  PdfContentParseOptions options;
  page.ParseContent(&options);
  const std::vector<Word> ours = OurWords(&page);

  ASSERT_EQ(ours.size(), theirs.size());
  // Five lines of two words, and one word in the embedded font, whose text has no space. The count
  // also keeps two empty lists from passing as equal.
  ASSERT_EQ(ours.size(), 11u);
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(theirs[i].text);
    EXPECT_EQ(ours[i].text, theirs[i].text);
    // Only the horizontal extents are compared, as these are what the widths decide.
    EXPECT_NEAR(ours[i].x_min, theirs[i].x_min, 0.05);
    EXPECT_NEAR(ours[i].x_max, theirs[i].x_max, 0.05);
  }
}

}  // namespace
