// Seeded mutants of font dictionaries, ToUnicode maps, embedded font
// programs and Type 3 glyph procedures: loading the fonts and showing text
// in them must stay within the sanitizers and the test's time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/page/pdf_font.h"
#include "pdf/page/to_unicode_map.h"
#include "tests/pdf/page/font_test_support.h"
#include "tests/support/mutation.h"

namespace {

using fonttest::FileObject;
using fonttest::FontFile;

// The base amount of work; the tests scale it, from 480 mutants for the ToUnicode parser alone
// down to 30 for whole fonts with such a map.
constexpr size_t kMutantsPerInput = 120;

// Asks the font everything text and drawing ask; true when it loaded.
bool UseFont(PdfFont* font) {
  if (!font) return false;
  // Runs through all byte values, so codes outside FirstChar and LastChar or without a glyph are
  // asked for too. The results are dropped: a fault shows as a sanitizer report or a time-out.
  for (uint32_t code = 0; code < 256; ++code) {
    IntRect box;
    font->GetCharWidth(code);
    font->GetCharBBox(code, box, 0);
    font->GlyphFromCharCode(code);
    font->GetCharWidthFromFont(code);
    font->GetUnicodeText(code);
  }
  font->EncodeText(WideString(u"Hello \u20AC"));
  return true;
}

// Loads font 10 of a file with its objects and shows text in it; whether
// the font loaded.
bool LoadAndShow(const std::vector<FileObject>& objects) {
  // Mixes plain text, an adjustment of -300 and the high codes 0x80 and 0xFF, written as octal
  // escapes.
  FontFile file(objects, "BT /F1 12 Tf (Hello) Tj [(A) -300 (\\200\\377)] TJ ET",
                "<< /Font << /F1 10 0 R >> >>");
  // A mutant may spoil the file itself, which counts as not loaded and is no failure.
  if (!file.opened()) return false;
  const bool loaded = UseFont(file.Font(10));
  // Runs even when the font did not load, so showing text with a failed font is exercised as well.
  file.ParsePage();
  return loaded;
}

TEST(FontHostile, MutatedFontDictionaries) {
  // The originals already hold odd spots: a Widths array without LastChar, a Type 3 name B without
  // a procedure, and a Type 0 font whose only descendant is null.
  const std::string dictionaries[] = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 30 /LastChar 40"
      " /Widths [1 2 3 4 5 6 7 8 9 10 11] /Encoding << /BaseEncoding /WinAnsiEncoding"
      " /Differences [32 /space 65 /A /B 200 /Euro] >> /FontDescriptor << /Flags 65568"
      " /FontBBox [-100 -200 1000 900] /Ascent 700 /Descent -200 /MissingWidth 250"
      " /ItalicAngle -10 /StemV 90 >> >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol /FirstChar 0 /Widths [500 600]"
      " /FontDescriptor << /Flags 4 >> >>",
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 9 9]"
      " /FirstChar 65 /LastChar 66 /Widths [500 600] /CharProcs << /A 11 0 R >>"
      " /Encoding << /Differences [65 /A /B] >> /Resources << >> >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Gone /Encoding /Identity-H"
      " /ToUnicode /Identity-H /DescendantFonts [null] >>",
  };
  // Fixed seeds, one per original, are meant to give the same mutants on every run, so that a
  // failure can be repeated.
  uint64_t seed = 340;
  int loaded = 0;
  for (const std::string& original : dictionaries) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, seed++, kMutantsPerInput)) {
      SCOPED_TRACE(mutant.description);
      // Object 11 is the glyph procedure of the Type 3 original; the other three do not refer to
      // it.
      loaded += LoadAndShow({{10, mutant.bytes}, {11, "", "500 0 d0 0 0 9 9 re f", true}});
    }
  }
  // Of 480 mutants more than 100 must load; otherwise the test could pass while rejecting
  // everything early.
  EXPECT_GT(loaded, 100);
}

TEST(FontHostile, MutatedToUnicodeMaps) {
  // Covers each form of target: a single character, two characters for one code, a counted range,
  // a range with an array of targets, and surrogate pairs.
  const std::string original =
      "/CIDInit /ProcSet findresource begin begincmap /Adobe-Japan1-UCS2 usecmap\n"
      "2 beginbfchar <41> <0042> <42> <00660069> endbfchar\n"
      "3 beginbfrange <50> <5F> <0030> <60> <62> [<0041> <00420043> <D835DC00>]"
      " <0100> <01FF> <D835DC00> endbfrange endcmap\n";
  size_t entries = 0;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 341, 4 * kMutantsPerInput)) {
    SCOPED_TRACE(mutant.description);
    ToUnicodeMap map;
    map.Parse(ByteStringView(mutant.bytes.data(), static_cast<int32_t>(mutant.bytes.size())));
    // Goes up to 0x1FF, the end of the last range in the original.
    for (uint32_t code = 0; code < 0x200; ++code) entries += map.Lookup(code).GetLength() > 0;
    map.ReverseLookup(u'B');
  }
  EXPECT_GT(entries, 0u);
  // And through a font, as the stream of its dictionary.
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 342, kMutantsPerInput / 4)) {
    LoadAndShow({{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 11 0 R >>"},
                 {11, "", mutant.bytes, true}});
  }
}

TEST(FontHostile, MutatedFontPrograms) {
  struct Program {
    std::string bytes;
    int kind;
    const char* subtype;
    const char* font_subtype;
  };
  const Program programs[] = {
      {fonttest::BarFont("bars-unicode-symbol.ttf"), 2, "", "TrueType"},
      {fonttest::BarFont("bars.cff"), 3, "Type1C", "Type1"},
      {fonttest::UrwType1("StandardSymbolsPS"), 1, "", "Type1"},
  };
  uint64_t seed = 343;
  int embedded = 0;
  for (const Program& program : programs) {
    ASSERT_FALSE(program.bytes.empty());
    // kind is the digit of the key in the descriptor: 1 for FontFile, 2 for FontFile2 and 3 for
    // FontFile3.
    const char* key = program.kind == 1 ? "FontFile" : program.kind == 2 ? "FontFile2" : "FontFile3";
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(program.bytes, seed++, kMutantsPerInput / 2)) {
      SCOPED_TRACE(mutant.description);
      FontFile file({{10, std::string("<< /Type /Font /Subtype /") + program.font_subtype +
                              " /BaseFont /Bars /FontDescriptor 12 0 R >>"},
                     {12, std::string("<< /Type /FontDescriptor /Flags 4 /") + key + " 20 0 R >>"},
                     fonttest::FontProgram(20, mutant.bytes, program.kind, program.subtype)});
      if (!file.opened()) continue;
      PdfFont* font = file.Font(10);
      UseFont(font);
      // Counts embedded programs and not merely loaded fonts, because a font can load with a
      // substitute when its program is unusable. More than 20 of the 180 mutants must keep theirs.
      embedded += font && font->IsEmbedded();
    }
  }
  EXPECT_GT(embedded, 20);
}

TEST(FontHostile, MutatedType3Procedures) {
  // The procedure shows A and B in /F1, which is the Type 3 font itself, and both names lead back
  // to this procedure. Drawing a glyph thus asks for itself again, and the test ends only if that
  // recursion is cut off.
  const std::string procedure =
      "600 0 0 -10 500 700 d1 q 1 0 0 1 10 10 cm 0 0 m 500 0 l 250 600 l h f Q "
      "BT /F1 1 Tf (AB) Tj [(A) 50 (B)] TJ ET 0 0 100 100 re W n";
  int shown = 0;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(procedure, 344, kMutantsPerInput)) {
    SCOPED_TRACE(mutant.description);
    shown += LoadAndShow(
        {{10, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
              " /FontBBox [0 0 0 0] /CharProcs << /A 11 0 R /B 11 0 R >>"
              " /Encoding << /Differences [65 /A /B] >> /Resources << /Font << /F1 10 0 R >> >> >>"},
         {11, "", mutant.bytes, true}});
  }
  // Only the procedure is mutated and the font dictionary stays whole, so all 120 fonts must load.
  EXPECT_EQ(shown, static_cast<int>(kMutantsPerInput));
}

}  // namespace
