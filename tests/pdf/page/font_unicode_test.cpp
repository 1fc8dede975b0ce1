// The text that fonts of real files give: one table of fonts, each with
// the words its page must give through our text objects, checked against
// pdftotext on the same file. Type 1 programs with their own encodings come
// from groff and ghostscript; TrueType programs from fontTools.
#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "pdf/page/pdf_font.h"
#include "tests/pdf/page/font_test_support.h"
#include "tests/pdf/page/text_words.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using fonttest::FileObject;
using fonttest::FontFile;

void Run(const std::string& program, const std::vector<std::string>& arguments,
         kqtest::ProcessResult* result = nullptr) {
  const kqtest::ProcessResult run = kqtest::RunProgram(kqtest::FindOnPath(program), arguments);
  EXPECT_TRUE(run.ExitedWith(0)) << program << ": " << run.err;
  if (result) *result = run;
}

// Ligatures, a bullet, Greek and mathematical signs set by groff in Times
// and Symbol, written by ghostscript with both fonts embedded as subsets.
// With `own_encodings` the fonts lose their Encoding entries (through
// qpdf's QDF form), so that each code is read by the program's own
// encoding, as TeX's fonts are.
std::string GroffFile(const kqtest::TempDir& folder, bool own_encodings) {
  kqtest::WriteFileBytes(folder.Join("text.roff"),
                         ".ft R\nfirst efficient office\n.br\n\\(*a \\(>= \\(*b\n.br\n"
                         "fluffy baffle \\(bu \\(-> \\(sr\n");
  kqtest::ProcessResult typeset;
  Run("groff", {"-Tps", folder.Join("text.roff")}, &typeset);
  kqtest::WriteFileBytes(folder.Join("text.ps"), typeset.out);
  const std::string path = folder.Join("groff.pdf");
  Run("ps2pdf", {"-dPDFSETTINGS=/prepress", folder.Join("text.ps"), path});
  if (!own_encodings) return path;
  Run("qpdf", {"--qdf", "--object-streams=disable", path, folder.Join("groff.qdf")});
  const std::string qdf = kqtest::ReadFileBytes(folder.Join("groff.qdf"));
  const std::string stripped = std::regex_replace(qdf, std::regex("\n  /Encoding \\d+ 0 R\n"), "\n");
  EXPECT_NE(stripped, qdf);
  kqtest::WriteFileBytes(folder.Join("stripped.qdf"), stripped);
  kqtest::ProcessResult fixed;
  Run("fix-qdf", {folder.Join("stripped.qdf")}, &fixed);
  const std::string own = folder.Join("own-encodings.pdf");
  kqtest::WriteFileBytes(own, fixed.out);
  return own;
}

// The ligatures are one character each, which pdftotext spells out.
const char kGroffText[] = "ﬁrst" "efﬁcient" "ofﬁce" "α≥β" "ﬂuffy" "bafﬂe" "•→√";

// A page's text as our text objects give it, or pdftotext's words, joined
// without the spaces (the two split words in their own ways).
std::string OurText(const std::string& path) {
  FontFile file(kqtest::ReadFileBytes(path));
  EXPECT_TRUE(file.opened());
  if (!file.opened()) return {};
  std::string text;
  for (const pagetest::Word& word : pagetest::OurWords(file.ParsePage())) text += word.text;
  return text;
}

std::string TheirText(const std::string& path) {
  std::string text;
  for (const pagetest::Word& word : pagetest::PdftotextWords(path)) text += word.text;
  return text;
}

std::string SpelledOut(std::string text) {
  for (const auto& [ligature, letters] : {std::pair<std::string, std::string>{"ﬀ", "ff"},
                                          {"ﬁ", "fi"}, {"ﬂ", "fl"}, {"ﬃ", "ffi"}, {"ﬄ", "ffl"}}) {
    text = std::regex_replace(text, std::regex(ligature), letters);
  }
  return text;
}

// A simple font of our own over a bar font program (bar_fonts.py) or none.
std::vector<FileObject> SimpleFont(const std::string& subtype, const std::string& base_font,
                                   const std::string& entries, const std::string& program = "",
                                   int flags = 32) {
  std::string font = "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + base_font + " " +
                     entries;
  if (program.empty()) return {{10, font + " >>"}};
  return {{10, font + " /FontDescriptor 11 0 R >>"},
          {11, "<< /Type /FontDescriptor /FontName /" + base_font +
                   " /Flags " + std::to_string(flags) + " /FontFile2 20 0 R >>"},
          fonttest::FontProgram(20, fonttest::BarFont(program), 2)};
}

std::vector<FileObject> With(std::vector<FileObject> objects, const FileObject& added) {
  objects.push_back(added);
  return objects;
}

// A composite font over bars-unicode.ttf read by Identity-H, with
// `to_unicode` as its ToUnicode entry.
std::vector<FileObject> CompositeFont(const std::string& to_unicode) {
  return {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /Bars /Encoding /Identity-H"
               " /DescendantFonts [12 0 R] /ToUnicode " + to_unicode + " >>"},
          {11, "<< /Type /FontDescriptor /FontName /Bars /Flags 4 /FontFile2 20 0 R >>"},
          {12, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Bars /FontDescriptor 11 0 R"
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /DW 600 >>"},
          fonttest::FontProgram(20, fonttest::BarFont("bars-unicode.ttf"), 2)};
}

// Codes 0x48 and 0x69 ("Hi") named by the dingbats' list.
const std::string kDingbatsNames = "<< /Differences [72 /a72 105 /a105] >>";

// A Type 3 font whose procedures draw a box for the codes `encoding` names.
std::vector<FileObject> Type3Font(const std::string& entries, const std::string& encoding) {
  std::string widths;
  for (int code = 72; code <= 105; ++code) widths += " 600";
  return {{10, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
               " /FontBBox [0 0 600 700] /FirstChar 72 /LastChar 105 /Widths [" + widths +
               "] /CharProcs << /a72 11 0 R /a105 11 0 R >> /Encoding " + encoding + " " +
               entries + " >>"},
          {11, "", "600 0 d0 0 0 500 700 re f", true}};
}

struct Row {
  const char* what;
  std::string path;  // a file written by others, or empty
  std::vector<FileObject> objects = {};  // else our file's objects: the font is object 10
  std::string shown = "";                 // the string shown in the font, in hexadecimal
  std::string text = "";                  // our text, words joined
  // pdftotext's text where it reads otherwise; else ours, ligatures spelled out.
  std::string their_text = "";
};

std::string OwnFile(const kqtest::TempDir& folder, const Row& row, int index) {
  // A Helvetica word after the font's own shows that text goes on.
  FontFile file(row.objects,
                "BT /F1 20 Tf 10 50 Td <" + row.shown + "> Tj /F2 10 Tf 0 -20 Td (end) Tj ET",
                "<< /Font << /F1 10 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                " >> >> >>");
  const std::string path = folder.Join("own" + std::to_string(index) + ".pdf");
  kqtest::WriteFileBytes(path, file.bytes());
  return path;
}

TEST(FontUnicode, FontsGiveTheTextPdftotextReads) {
  const kqtest::TempDir folder;
  const std::string empty_map = "beginbfchar endbfchar";
  const std::vector<Row> rows = {
      {"Type 1 subsets with Encoding differences", GroffFile(folder, false), {}, "", kGroffText},
      {"Type 1 subsets by their own encodings", GroffFile(folder, true), {}, "", kGroffText},
      {"an empty ToUnicode map is no map", "",
       With(SimpleFont("TrueType", "Bars", "/Encoding /WinAnsiEncoding /ToUnicode 12 0 R",
                       "bars-unicode.ttf"),
            {12, "", empty_map, true}),
       "4167", "Agend"},
      {"codes a ToUnicode map lacks read by the encoding", "",
       With(SimpleFont("TrueType", "Bars", "/Encoding /WinAnsiEncoding /ToUnicode 12 0 R",
                       "bars-unicode.ttf"),
            {12, "", "1 beginbfchar <41> <0042> endbfchar", true}),
       "4167", "Bgend"},
      // The glyph that the symbol charmap gives code 0x80 is U+20AC in the
      // Unicode charmap; 0x41's glyph is not in it and reads as Mac Roman.
      {"a symbolic TrueType font by its Unicode charmap", "",
       SimpleFont("TrueType", "Bars", "", "bars-unicode-symbol.ttf", 4), "4180", "A€end"},
      // Kept: pdftotext takes the glyph's name from the program instead.
      {"a symbolic TrueType font without one by Mac Roman", "",
       SimpleFont("TrueType", "Bars", "", "bars-symbol-roman.ttf", 4), "4180", "AÄend", "A€end"},
      {"ToUnicode Identity-H", "", CompositeFont("/Identity-H"), "00E400DF", "äßend"},
      {"dingbats by their glyph names", "", SimpleFont("Type1", "ZapfDingbats", ""), "2122",
       "✁✂end"},
      // Names of the dingbats' list are dingbats only in a dingbats font;
      // elsewhere they are unknown names, read as the codes they stand at.
      {"dingbats' names in a Type 3 font", "", Type3Font("", kDingbatsNames), "4869", "Hiend"},
      {"dingbats' names in a subset named like dingbats", "",
       SimpleFont("TrueType", "ABCDEF+ITCZapfDingbats", "/Encoding " + kDingbatsNames,
                  "bars-unicode.ttf"),
       "4869", "\u274D\u2710end"},
      {"dingbats' names in a TrueType font", "",
       SimpleFont("TrueType", "Bars", "/Encoding " + kDingbatsNames, "bars-unicode.ttf"), "4869",
       "Hiend"},
      {"dingbats' names in a symbolic TrueType font", "",
       SimpleFont("TrueType", "Bars", "/Encoding " + kDingbatsNames, "bars-unicode-symbol.ttf", 4),
       "4869", "Hiend"},
      {"dingbats' names in Helvetica", "",
       SimpleFont("Type1", "Helvetica", "/Encoding " + kDingbatsNames), "4869", "Hiend"},
      {"dingbats' names in ZapfDingbats", "",
       SimpleFont("Type1", "ZapfDingbats", "/Encoding " + kDingbatsNames), "4869",
       "\u274D\u2710end"},
      // A "u" name of five or six digits spells a character past the
      // first plane: one character, two UTF-16 units.
      {"glyph names past the first plane", "",
       SimpleFont("Type1", "Helvetica",
                  "/Encoding << /Differences [65 /u1F600 /u1D11E /uni20AC] >>"),
       "414243", "\U0001F600\U0001D11E€end"},
      {"WinAnsiEncoding's unused codes", "",
       SimpleFont("Type1", "Helvetica", "/Encoding /WinAnsiEncoding"), "61819D62", "a••bend"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    const std::string path =
        row.path.empty() ? OwnFile(folder, row, static_cast<int>(i)) : row.path;
    EXPECT_EQ(OurText(path), row.text);
    EXPECT_EQ(TheirText(path), row.their_text.empty() ? SpelledOut(row.text) : row.their_text);
  }
}

TEST(FontUnicode, CompositeFontWithoutDescendantGivesNoText) {
  // The codes advance by the default width; no other font's text stands in.
  const kqtest::TempDir folder;
  for (const char* descendants : {"[null]", "[]", "[12 0 R]"}) {
    SCOPED_TRACE(descendants);
    FontFile file({{10, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Gone"
                                    " /Encoding /Identity-H /ToUnicode 11 0 R"
                                    " /DescendantFonts ") + descendants + " >>"},
                   {11, "", "1 beginbfchar <0041> <0041> endbfchar", true}},
                  "BT /F1 10 Tf 10 50 Td <00410042> Tj ET", "<< /Font << /F1 10 0 R >> >>");
    ASSERT_TRUE(file.opened());
    PdfFont* font = file.Font(10);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCharWidth(0x41), 1000);
    EXPECT_TRUE(font->GetUnicodeText(0x41).IsEmpty());
    for (const pagetest::Word& word : pagetest::OurWords(file.ParsePage())) {
      EXPECT_EQ(word.text, "");
    }
  }
}

TEST(FontUnicode, IdentityMapGivesCodesBack) {
  FontFile file(CompositeFont("/Identity-V"), "BT /F1 10 Tf (\\000A) Tj ET",
                "<< /Font << /F1 10 0 R >> >>");
  ASSERT_TRUE(file.opened());
  PdfFont* font = file.Font(10);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetCharCode(u'\u00E4'), 0xE4);
  EXPECT_TRUE(font->EncodeText(WideString(u'\u00E4')) == ByteString("\0\xE4", 2));
  EXPECT_TRUE(font->GetUnicodeText(0).IsEmpty());
}

}  // namespace
