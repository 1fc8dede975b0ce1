// Loading simple fonts: widths, encodings, descriptors and metrics.
#include <gtest/gtest.h>

#include <string>

#include "pdf/page/font_code_converter.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/simple_font.h"
#include "pdf/page/type3_font.h"
#include "tests/pdf/page/font_test_support.h"

namespace {

using fonttest::FileObject;
using fonttest::FontFile;
using fonttest::FontProgram;

// Unchecked downcast, valid only for fonts loaded as Type1 or TrueType. Callers assert that the
// font is not null before they use the result.
PdfSimpleFont* Simple(PdfFont* font) { return static_cast<PdfSimpleFont*>(font); }

// Copies by length, not up to a terminator, so a stray zero character would show up in a
// comparison with a u"" literal.
std::u16string Text(const WideString& text) {
  return std::u16string(text.GetCStr(), static_cast<size_t>(text.GetLength()));
}

TEST(SimpleFont, WidthsEncodingsAndDescriptors) {
  // The objects are keyed by number, and references such as "15 0 R" only resolve if the numbers
  // match. Object 15 is the descriptor of font 14, not a font of its own.
  FontFile file({
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
      {11, "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol >>"},
      {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
           " /Encoding << /Differences [65 /x /y 300 /z] >> >>"},
      {13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 0"
           " /Widths [1 2 3 4 5 6 7 8 9 10] >>"},
      {14, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor 15 0 R >>"},
      {15, "<< /Type /FontDescriptor /FontName /Foo /Flags 32 /Descent 200 /Ascent 700"
           " /ItalicAngle -12 /StemV 80 /FontBBox [-10 -200 900 800] >>"},
      // Codes below 0 take no width and name no glyph.
      {16, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -3 /LastChar 1"
           " /Widths [1 2 3 4 5] /Encoding << /Differences [-2 /x /y /z 255 /a /b] >> >>"},
      {17, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 250 /LastChar 300"
           " /Widths [1 2 3 4 5 6 7 8 9 10] >>"},
      {18, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 2147483647"
           " /Widths [1 2 3] /FontDescriptor << /MissingWidth 333 /Flags 32 >> >>"},
  });
  ASSERT_TRUE(file.opened());

  PdfFont* courier = file.Font(10);
  ASSERT_NE(courier, nullptr);
  // Courier has no Widths here, yet codes at both ends of the range and letters as unlike as i and
  // W must measure 600.
  for (const uint32_t code : {0u, uint32_t{'i'}, uint32_t{'W'}, 255u}) EXPECT_EQ(courier->GetCharWidth(code), 600);

  PdfFont* symbol = file.Font(11);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(Simple(symbol)->GetBaseEncoding(), kEncodingTrueTypeSymbol);

  PdfFont* differences = file.Font(12);
  ASSERT_NE(differences, nullptr);
  // Differences counts on from its last number: 65 is x and 66 is y, while 67 keeps its letter
  // from the base encoding. The entry at 300 lies beyond the one-byte codes and must do no harm.
  EXPECT_EQ(differences->UnicodeFromCharCode(65), u'x');
  EXPECT_EQ(differences->UnicodeFromCharCode(66), u'y');
  EXPECT_EQ(differences->UnicodeFromCharCode(67), u'C');
  EXPECT_EQ(differences->GetUnicodeText(65).GetLength(), 1);

  PdfFont* widths = file.Font(13);
  ASSERT_NE(widths, nullptr);
  // LastChar 0 is below FirstChar 32, but the ten widths are still taken, from code 32 to code 41.
  EXPECT_FALSE(Simple(widths)->WidthsFromFont());
  EXPECT_EQ(widths->GetCharWidth(32), 1);
  EXPECT_EQ(widths->GetCharWidth(41), 10);
  // Not in Widths: unknown, and a font with Widths measures none.
  EXPECT_EQ(widths->GetCharWidth(42), 0);

  PdfFont* described = file.Font(14);
  ASSERT_NE(described, nullptr);
  // The file gives a positive Descent of 200, which is turned into -200; descents are kept below
  // the baseline.
  EXPECT_EQ(described->GetDescent(), -200);
  EXPECT_EQ(described->GetAscent(), 700);
  EXPECT_EQ(described->GetItalicAngle(), -12);
  // The italic bit is not in the file's Flags of 32. It is added because ItalicAngle is not zero.
  EXPECT_EQ(described->GetFlags(), 32u | PdfFont::kItalic);
  EXPECT_EQ(described->GetStemV(), 80);
  const IntRect box = described->GetFontBBox();
  EXPECT_EQ(box.left, -10);
  EXPECT_EQ(box.bottom, -200);
  EXPECT_EQ(box.right, 900);
  EXPECT_EQ(box.top, 800);

  PdfFont* negative = file.Font(16);
  ASSERT_NE(negative, nullptr);
  // With FirstChar -3 the first three widths belong to codes -3 to -1 and are skipped, so code 0
  // gets 4 and code 1 gets 5. The names run likewise: x and y fall on -2 and -1, z on 0, a on 255,
  // and b would be 256 and is dropped.
  EXPECT_EQ(negative->GetCharWidth(0), 4);
  EXPECT_EQ(negative->GetCharWidth(1), 5);
  EXPECT_EQ(negative->UnicodeFromCharCode(0), u'z');
  EXPECT_EQ(negative->UnicodeFromCharCode(255), u'a');
  EXPECT_EQ(negative->UnicodeFromCharCode(1), 0);

  PdfFont* past_255 = file.Font(17);
  ASSERT_NE(past_255, nullptr);
  // Code 255 is the sixth from FirstChar 250, so it gets 6; the widths after it have no code to go
  // to.
  EXPECT_EQ(past_255->GetCharWidth(255), 6);

  PdfFont* far_first = file.Font(18);
  ASSERT_NE(far_first, nullptr);
  // FirstChar is the largest 32-bit signed integer, so adding an index to it would overflow. No
  // width applies to code 65, which falls back to MissingWidth.
  EXPECT_EQ(far_first->GetCharWidth(65), 333);
}

TEST(SimpleFont, SubsetNamesAndWidthsFromTheProgram) {
  const std::string program = fonttest::BarFont("bars-unicode.ttf");
  ASSERT_FALSE(program.empty());
  // Both fonts share this descriptor, and its FontFile2 reference must match the number 20 given
  // to FontProgram below. Neither font has Widths, so the widths can only come from the program.
  const std::string descriptor = "<< /Type /FontDescriptor /Flags 32 /FontFile2 20 0 R >>";
  FontFile file({
      {10, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FontDescriptor 12 0 R"
           " /Encoding /WinAnsiEncoding >>"},
      {11, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEFG+Arial /FontDescriptor 12 0 R"
           " /Encoding /WinAnsiEncoding >>"},
      {12, descriptor},
      FontProgram(20, program, 2),
  });
  ASSERT_TRUE(file.opened());
  PdfFont* six = file.Font(10);
  PdfFont* seven = file.Font(11);
  ASSERT_NE(six, nullptr);
  ASSERT_NE(seven, nullptr);
  ASSERT_TRUE(six->IsEmbedded());
  // Only a "+" at the eighth place ends a tag.
  EXPECT_EQ(six->GetBaseFont(), "ABCDEF+Arial");
  // The plus is the eighth character here, so the tag is cut off; in the other name it is the
  // seventh, and the name stays whole.
  EXPECT_EQ(seven->GetBaseFont(), "Arial");
  // 1229 of 2048 units.
  EXPECT_EQ(six->GetCharWidth('A'), 600);
  // 1229 * 1000 / 2048 is just over 600, and the dictionary-facing and the font-measuring call
  // must agree on it.
  EXPECT_EQ(six->GetCharWidthFromFont('A'), 600);
  // Metrics from the face: hhea ascender 1600, descender -448; the box
  // spans the tallest bar.
  EXPECT_EQ(six->GetAscent(), 781);
  // Half the divisor is added before a division that truncates: (-448000 + 1024) / 2048 is
  // -218.25, which becomes -218, where rounding to nearest would give -219.
  EXPECT_EQ(six->GetDescent(), -218);  // rounded half up, toward zero
  EXPECT_EQ(six->GetFontBBox().top, fonttest::BarTop(8, 2048));
  EXPECT_EQ(six->GetFontBBox().bottom, 0);
  IntRect box;
  six->GetCharBBox('A', box, 0);
  EXPECT_EQ(box.top, fonttest::BarTop(2, 2048));
  EXPECT_EQ(box.left, 24);  // 50 units
}

TEST(SimpleFont, CourierBoxesScaleAndAllCapTakesCapitals) {
  FontFile file({
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
      {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 12 0 R >>"},
      {12, "<< /Type /FontDescriptor /Flags 65568 >>"},
  });
  ASSERT_TRUE(file.opened());
  PdfFont* courier = file.Font(10);
  ASSERT_NE(courier, nullptr);
  ASSERT_NE(courier->GetEngineFont().GetFace(), nullptr);
  // The substitute's box is stretched to the width of 600.
  FT_Face face = courier->GetEngineFont().GetFace();
  const int32_t glyph = courier->GlyphFromCharCode('W');
  ASSERT_GE(glyph, 0);
  // Loads the glyph in unscaled font units, so that the expected box can be worked out here from
  // the face itself, whichever substitute was chosen.
  ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
  const int64_t units = face->units_per_EM;
  const auto thousandths = [units](int64_t value) { return (value * 1000 + units / 2) / units; };
  const int64_t advance = thousandths(face->glyph->metrics.horiAdvance);
  const int64_t right = thousandths(face->glyph->metrics.horiBearingX + face->glyph->metrics.width);
  IntRect box;
  courier->GetCharBBox('W', box, 0);
  ASSERT_NE(advance, 0);
  // Scales the right edge by 600 over the substitute's own advance, after both are brought to
  // thousandths. With an advance of 500, an edge at 450 would move to 540.
  EXPECT_EQ(box.right, right * 600 / advance);

  PdfFont* all_cap = file.Font(11);
  ASSERT_NE(all_cap, nullptr);
  // Flags 65568 is 65536 + 32, and the 65536 bit is the all-capitals one.
  EXPECT_TRUE(all_cap->GetFlags() & PdfFont::kAllCap);
  // Capitals lie 32 below their small letters, also for the accented 0xE9, whose capital is 0xC9.
  // Both glyph and width must be those of the capital.
  for (const uint32_t code : {uint32_t{'a'}, uint32_t{'z'}, 0xE9u}) {
    EXPECT_EQ(all_cap->GlyphFromCharCode(code), all_cap->GlyphFromCharCode(code - 32)) << code;
    EXPECT_EQ(all_cap->GetCharWidth(code), all_cap->GetCharWidth(code - 32)) << code;
  }
  // Without this the loop could pass with two missing glyphs, as -1 equals -1.
  EXPECT_NE(all_cap->GlyphFromCharCode('a'), -1);
}

TEST(SimpleFont, UnicodeTextCodesAndConverter) {
  FontFile file({
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
           " /ToUnicode 11 0 R >>"},
      {11, "", "beginbfchar <41> <00660069> <42> <0042> endbfchar", true},
      {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
  });
  ASSERT_TRUE(file.opened());
  PdfFont* mapped = file.Font(10);
  PdfFont* plain = file.Font(12);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(plain, nullptr);
  // The map turns code 41 into two characters, f and i, so two codes yield three characters.
  EXPECT_EQ(Text(mapped->GetCodeConverter()->ToWideString("AB")), u"fiB");
  EXPECT_EQ(mapped->GetCharCode(u'B'), 0x42);
  EXPECT_EQ(mapped->GetCharCode(u'C'), 0x43);  // not in the map: by the encoding
  EXPECT_EQ(Text(plain->GetCodeConverter()->ToWideString("\x80 A")), u"\u20AC A");
  // The euro sign goes back to 80, while U+4E00 has no code in this encoding and is dropped. The
  // expected literal is split because the A would otherwise be read as part of the hex escape.
  EXPECT_EQ(plain->GetCodeConverter()->ToByteString(WideString(u"\u20ACA\u4E00z")), "\x80" "Az");
  ByteString string;
  plain->AppendCharCode(string, 'Q');
  EXPECT_EQ(string, "Q");
  EXPECT_TRUE(plain->HasUnicodeEncoding());
  // A simple font uses one byte per code, so the number of characters equals the number of bytes.
  EXPECT_EQ(plain->GetCharSize('Q'), 1);
  EXPECT_EQ(plain->CountChars("abc"), 3);
}

TEST(SimpleFont, LoadBySubtype) {
  FontFile file({
      {10, "<< /Type /Font /Subtype /MMType1 /BaseFont /Helvetica >>"},
      {11, "<< /Type /Font /BaseFont /Helvetica >>"},
      {12, "<< /Type /Font /Subtype /Type0 /BaseFont /Foo >>"},
      {13, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
           " /FontBBox [0 0 1000 1000] /CharProcs << >> /FirstChar -2 /Widths [1 2 500 700]"
           " /Encoding << /Differences [65 /A] >> >>"},
      {14, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo >>"},
  });
  ASSERT_TRUE(file.opened());
  // MMType1 and a missing Subtype both load as Type1. Font 12 is left out because it is expected
  // to be null.
  const struct {
    uint32_t objnum;
    int32_t type;
  } cases[] = {{10, PdfFont::kType1}, {11, PdfFont::kType1}, {13, PdfFont::kType3},
               {14, PdfFont::kTrueType}};
  for (const auto& c : cases) {
    PdfFont* font = file.Font(c.objnum);
    ASSERT_NE(font, nullptr) << c.objnum;
    EXPECT_EQ(font->GetFontType(), c.type) << c.objnum;
    // Asking again must return the same pointer, not a second font built from the same dictionary.
    EXPECT_EQ(file.Font(c.objnum), font) << "cached";
  }
  // Composite fonts come with their own classes.
  EXPECT_EQ(file.Font(12), nullptr);
  auto* type3 = static_cast<PdfType3Font*>(file.Font(13));
  // FirstChar is -2, so the widths 1 and 2 fall on negative codes and are skipped; code 0 gets 500
  // and code 1 gets 700.
  EXPECT_EQ(type3->GetWidthFromDict(0), 500);
  EXPECT_EQ(type3->GetWidthFromDict(1), 700);
  EXPECT_EQ(type3->UnicodeFromCharCode(65), u'A');
  EXPECT_EQ(type3->UnicodeFromCharCode(7), 7);  // no name: the code
  EXPECT_EQ(type3->GetFontBBox().top, 1000);
}

}  // namespace
