/*
 * Collects the words of a page in two independent ways so that tests can compare them: OurWords
 * walks the page's own text objects, and PdftotextWords runs the external pdftotext and picks the
 * words out of its output. Both return Word entries with the horizontal extent of the word.
 */
#include "tests/pdf/page/text_words.h"

#include <gtest/gtest.h>

#include <regex>

#include "pdf/page/page.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/text_object.h"
#include "pdf/page/text_state.h"
#include "platform/text/utf_conversion.h"
#include "tests/support/process_runner.h"

namespace pagetest {

namespace {

bool IsSpace(char16_t c) {
  return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

}  // namespace

// A advances 700 and B 600, in thousandths of the font size. Another character maps to /.notdef,
// which draws nothing and falls into the second branch, so it advances 600 as well.
const char kBars3FontDefinition[] = R"(8 dict begin
/FontType 3 def
/FontMatrix [0.001 0 0 0.001 0 0] def
/FontBBox [0 0 700 700] def
/Encoding 256 array def
0 1 255 { Encoding exch /.notdef put } for
Encoding 65 /A put Encoding 66 /B put
/CharProcs 3 dict def
CharProcs begin
/.notdef { } def
/A { 0 0 moveto 600 0 lineto 300 700 lineto closepath fill } def
/B { 0 0 moveto 0 700 lineto 500 700 lineto 500 0 lineto closepath fill } def
end
/BuildGlyph { exch begin dup CharProcs exch known not { pop /.notdef } if
  dup /A eq { 700 0 0 0 600 700 } { 600 0 0 0 500 700 } ifelse setcachedevice
  CharProcs exch get exec end } bind def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } bind def
currentdict end /Bars3 exch definefont pop
)";

std::string Utf8(const WideString& text) {
  const std::u16string_view units(text.GetCStr(), text.GetLength());
  // The first run has no buffer and only counts, which gives the exact size for the second.
  kq::ConversionOutput<char> counter(nullptr, 0);
  kq::Utf16ToUtf8(units, false, counter);
  std::string out(counter.count(), '\0');
  kq::ConversionOutput<char> output(out.data(), out.size());
  kq::Utf16ToUtf8(units, false, output);
  return out;
}

// in_word starts afresh with a text object, so a word is not joined across two of them.
std::vector<Word> OurWords(const PdfPage* page) {
  std::vector<Word> words;
  ForEachObject(page, Matrix(), [&](const PdfPageObject* object, const Matrix& outer) {
    if (object->GetKind() != kTextObject) return;
    const auto* text = static_cast<const PdfTextObject*>(object);
    PdfFont* font = text->states.text_state.GetObject()->font;
    std::vector<float> positions(2 * text->CountItems());
    text->GetCharPositions(positions.data());
    Matrix matrix = text->GetTextMatrix();
    matrix.Concat(outer);
    bool in_word = false;
    // Kerning marks have no positions, so characters are counted apart from items: in A, mark, B
    // the B is item 2 but its start and end are positions[2] and positions[3].
    int character = 0;
    for (int i = 0; i < text->CountItems(); ++i) {
      const uint32_t code = text->GetCode(i);
      if (code == PdfTextObject::kKerningMark) continue;
      const float start = positions[2 * character];
      const float end = positions[2 * character + 1];
      ++character;
      const WideString unicode = font->GetUnicodeText(code);
      if (unicode.GetLength() == 1 && IsSpace(unicode[0])) {
        in_word = false;
        continue;
      }
      float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      matrix.Transform(start, 0, x0, y0);
      matrix.Transform(end, 0, x1, y1);
      // The baseline is the first character's, turned over from y-up by the page height.
      if (!in_word) words.push_back({"", x0, x1, page->GetPageHeight() - y0});
      words.back().x_max = x1;
      words.back().text += Utf8(unicode);
      in_word = true;
    }
  });
  return words;
}

std::vector<Word> PdftotextWords(const std::string& path, int number) {
  const kqtest::ProcessResult run = kqtest::RunProgram(
      kqtest::FindOnPath("pdftotext"),
      {"-bbox", "-f", std::to_string(number), "-l", std::to_string(number), path, "-"});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  // yMin and yMax are matched but not captured, so the groups are xMin, xMax and text.
  static const std::regex kWord(
      R"re(<word xMin="([-\d.]+)" yMin="[-\d.]+" xMax="([-\d.]+)" yMax="[-\d.]+">([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), kWord), end; it != end; ++it) {
    words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2]), 0});
  }
  return words;
}

}  // namespace pagetest
