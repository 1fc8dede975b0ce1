// Content operators: the objects a content snippet makes, with the path
// fast path on and off.
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/page/content_parser.h"
#include "pdf/page/image_object.h"
#include "tests/pdf/page/content_parse_support.h"

namespace {

using pagetest::ExtraObject;
using pagetest::InterpretedPage;

// The names the snippets use. The numbers must agree with Objects(). DefaultRGB is a calibrated
// space, so that choosing /DeviceRGB by name can be told from rg. /Bad is a number where a shading
// belongs. Index 1 of CS1 is the second colour of its table, 00FF00.
const char kResources[] =
    "<< /Font << /F1 10 0 R >>"
    " /XObject << /Im1 11 0 R /Fm1 12 0 R /Fm3 15 0 R /Mask 16 0 R >>"
    " /ExtGState << /GS1 << /LW 5 >> >>"
    " /ColorSpace << /DefaultRGB [/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"
    "                /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>"
    " /Properties << /P1 << /Lang (en) >> >>"
    " /Shading << /Sh1 13 0 R /Bad 5 >> /Pattern << /Pt1 14 0 R >> >>";

// The data of a stream must fit its dictionary: Im1 has 2 x 3 pixels of 8 bits, so six bytes, and
// Mask 8 x 1 pixels of 1 bit, so one. Fm1 scales by 2 in its own /Matrix, which shows as m(2 0 0 2
// 0 0) once the form is flattened.
std::vector<ExtraObject> Objects() {
  return {
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {11, "<< /Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceGray"
           " /BitsPerComponent 8 >>",
       "abcdef", true},
      {12, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0] >>",
       "0 0 m 5 5 l S", true},
      {13, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function"
           " << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
      {14, "<< /PatternType 2 /Shading 13 0 R >>"},
      {15, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>",
       "BT /F1 10 Tf (a) Tj ET 0 0 5 5 re f", true},
      {16, "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true >>", "\xF0",
       true},
  };
}

// Rows are brace lists in field order, so a new field belongs at the end with a default, or the
// existing rows must be edited.
struct OpsCase {
  const char* what;
  std::string content;
  // Each a part of the object's description; one ending in '$' ends it.
  std::vector<std::string> objects;
  int text_only = 0;
  // With 1 a form drawn by Do is one object of the page; with 0 its contents take its place,
  // carrying the form's matrix in their own.
  int form_objects = 1;
};

// In the expected texts f0 is no fill, f1 the even-odd rule, f2 the nonzero rule and s1 a stroke.
// An h marks the point that closes. Colours are printed blue first, so 1 0 0 rg gives fill#0000ff.
// Boxes list left, right, bottom, top: 0 0 50 40 re gives box(0 50 0 40). An empty list means that
// the snippet must make no object.
std::vector<OpsCase> OpsCases() {
  // TJ numbers are thousandths of the font size and are subtracted. At size 10 and 50 Tz, -1000
  // moves by 1000 / 1000 * 10 * 0.5 = 5. In [(a) 1000] the letter advances 5 and the number takes
  // back 10, so the next text is at -5. T* with leading 12 and rise 2 goes from 50 to 50 - 12 + 2
  // = 40. Several rows on aborting end with a rectangle, whose absence shows that parsing stopped.
  return {
      {"cm scales the path's matrix, not its points", "10 0 0 10 0 0 cm 0 0 m 1 1 l S",
       {"path f0 s1 [0 0 m, 1 1 l] m(10 0 0 10 0 0)"}},
      {"a lone move-to closed and filled makes nothing", "0 0 m h f", {}},
      {"a lone move-to clipped leaves an empty clip", "0 0 m W n 0 0 10 10 re f",
       {"path f2 s0 [0 0 m, 10 0 l, 10 10 l, 0 10 l, 0 0 lh] m(1 0 0 1 0 0) fill#000000 "
        "stroke#000000 fcs1 clip1/0 box(0 0 0 0)"}},
      {"returning to the start marks the last point closing", "0 0 m 10 0 l 0 0 l h S",
       {"path f0 s1 [0 0 m, 10 0 l, 0 0 lh]"}},
      {"closing elsewhere adds a closing line", "0 0 m 10 0 l 10 10 l s",
       {"path f0 s1 [0 0 m, 10 0 l, 10 10 l, 0 0 lh]"}},
      {"b* adds the closing line without comparing", "0 0 m 10 0 l 0 0 l b*",
       {"path f1 s1 [0 0 m, 10 0 l, 0 0 l, 0 0 lh]"}},
      {"b closes and fills nonzero", "0 0 m 10 0 l 10 10 l b", {"path f2 s1"}},
      {"B and B* fill and stroke", "0 0 5 5 re B 0 0 5 5 re B*", {"path f2 s1", "path f1 s1"}},
      {"F and f* fill", "0 0 5 5 re F 0 0 5 5 re f*", {"path f2 s0", "path f1 s0"}},
      {"curves: c, v from the current point, y to its end",
       "0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y S",
       {"[0 0 m, 1 2 c, 3 4 c, 5 6 c, 5 6 c, 7 8 c, 9 10 c, 11 12 c, 13 14 c, 13 14 c]"}},
      {"missing curve operands read 0", "0 0 m 1 2 c S", {"[0 0 m, 0 0 c, 0 0 c, 1 2 c]"}},
      {"a trailing move-to is dropped", "0 0 m 5 5 l 9 9 m S", {"[0 0 m, 5 5 l] "}},
      {"a move-to after a move-to replaces it", "0 0 m 3 3 m 5 5 l S", {"[3 3 m, 5 5 l] "}},
      {"a line before any move-to is dropped", "4 4 l 0 0 m 5 5 l S", {"[0 0 m, 5 5 l] "}},
      {"seventeen numbers: re takes the last four", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 re f",
       {"[14 15 m, 30 15 l, 30 32 l, 14 32 l, 14 15 lh]"}},
      {"long and unknown keywords drop their operands", "1 2 3 abcd 4 5 zz 0 0 m 1 1 l S",
       {"path f0 s1 [0 0 m, 1 1 l] m(1 0 0 1 0 0)"}},
      {"rg and RG set fill and stroke", "1 0 0 rg 0 0 1 RG 0 0 5 5 re B",
       {"fill#0000ff stroke#ff0000 fcs2"}},
      {"g, G, k and K", "0.5 g 1 G 0 0 0 1 k 0 0 0 0 K 0 0 5 5 re B",
       {"stroke#ffffff fcs3"}},
      {"RG with four numbers aborts", "0 0 5 5 re f 1 2 3 4 RG 0 0 5 5 re f", {"path f2 s0"}},
      {"rg with two numbers aborts", "1 2 rg 0 0 5 5 re f", {}},
      {"k with three numbers aborts", "1 2 3 k 0 0 5 5 re f", {}},
      {"K with five numbers aborts", "1 2 3 4 5 K 0 0 5 5 re f", {}},
      {"l with one number aborts", "0 0 m 5 l 0 0 5 5 re f", {}},
      {"m with three numbers aborts", "1 2 3 m 5 5 l S", {}},
      {"m with one number aborts after a path", "0 0 m 5 5 l S 1 m 0 0 5 5 re f",
       {"path f0 s1 [0 0 m, 5 5 l]"}},
      {"Tz with two operands does nothing", "BT /F1 10 Tf 50 50 Tz [-1000] TJ (a) Tj ET",
       {"text [97] at(10 0)"}},
      {"cs DeviceRGB takes the DefaultRGB space", "/DeviceRGB cs 0 1 0 sc 0 0 5 5 re f",
       {"fcs5"}},
      {"cs with a named Indexed space", "/CS1 cs 1 sc 0 0 5 5 re f", {"fill#00ff00 stroke#000000 fcs10"}},
      {"SC takes the last four components given", "/DeviceCMYK CS 9 0 0 0 0 SC 0 0 5 5 re S",
       {"stroke#ffffff"}},
      {"a missing colour space changes nothing", "1 0 0 rg /Nope cs 0 0 5 5 re f",
       {"fill#0000ff stroke#000000 fcs2"}},
      {"scn with a pattern name", "/Pattern cs /Pt1 scn 0 0 5 5 re f", {"fcs11"}},
      {"gs, w, d and the other line parameters", "/GS1 gs 0 0 m 5 5 l S 1 J 1 j 3 M 0.5 w [2] 0 d 0 0 m 5 5 l S",
       {"lw5", "lw0.5 dash1"}},
      {"line styles past the integer range", "2147483647 J -2147483649 j 0 0 m 5 5 l S",
       {"path f0 s1 [0 0 m, 5 5 l]"}},
      {"q and Q save and restore", "q 1 0 0 rg 2 0 0 2 0 0 cm Q 0 0 5 5 re f",
       {"m(1 0 0 1 0 0) fill#000000"}},
      {"a Q without q does nothing", "Q 0 0 5 5 re f", {"path f2 s0"}},
      {"W n clips what follows", "0 0 5 5 re W n 2 2 m 8 8 l S",
       {"path f0 s1 [2 2 m, 8 8 l] m(1 0 0 1 0 0) fill#000000 stroke#000000 fcs1 clip1/0 "
        "box(0 5 0 5)"}},
      {"W* clips with a transformed path", "2 0 0 2 0 0 cm 0 0 5 5 re W* n 0 0 m 8 8 l S",
       {"clip1/0 box(0 10 0 10)"}},
      {"two Do of one image share it", "/Im1 Do 2 0 0 2 0 0 cm /Im1 Do",
       {"image 2x3 m(1 0 0 1 0 0)", "image 2x3 m(2 0 0 2 0 0)"}},
      {"an image mask takes the colour", "1 0 0 rg /Mask Do /Im1 Do",
       {"image 8x1 m(1 0 0 1 0 0) fill#0000ff", "image 2x3 m(1 0 0 1 0 0)"}},
      {"a missing XObject makes nothing", "/Nope Do", {}},
      {"a form becomes one object", "3 0 0 3 0 0 cm /Fm1 Do", {"form n1 m(3 0 0 3 0 0)"}},
      {"a flattened form joins the page", "/Fm1 Do",
       {"path f0 s1 [0 0 m, 5 5 l] m(2 0 0 2 0 0)"}, 0, 0},
      {"BDC with named properties", "/Span /P1 BDC 0 0 5 5 re f EMC 0 0 5 5 re f",
       {"marks Span:1", "path f2 s0 [0 0 m, 5 0 l, 5 5 l, 0 5 l, 0 0 lh] m(1 0 0 1 0 0) "
                        "fill#000000 stroke#000000 fcs1"}},
      {"BDC with direct properties", "/Span << /ActualText (x) >> BDC 0 0 5 5 re f EMC",
       {"marks Span:2"}},
      {"nested BMC and an unmatched EMC", "EMC /A BMC /B BMC EMC 0 0 5 5 re f EMC EMC",
       {"marks A:0"}},
      {"sh without clip fills the page box", "/Sh1 sh", {"shading box(0 200 0 100)"}},
      {"sh with clip is bounded by it", "0 0 50 40 re W n /Sh1 sh",
       {"shading box(0 50 0 40) clip1/0"}},
      {"sh of a shading that is no dictionary makes nothing", "/Bad sh /Nope sh", {}},
      {"Tj places text at the text position", "BT /F1 10 Tf 5 6 Td (ab) Tj ET",
       {"text [97 98] at(5 6) size10 mode0"}},
      {"TJ with a kerning between two strings", "BT /F1 10 Tf [(a) -500 (b)] TJ ET",
       {"text [97 k-500 98] at(0 0)"}},
      {"TJ numbers alone move by the scaled size", "BT /F1 10 Tf 50 Tz [-1000] TJ (a) Tj ET",
       {"text [97] at(5 0)"}},
      {"a last kerning moves the next text", "BT /F1 10 Tf [(a) 1000] TJ (b) Tj ET",
       {"text [97] at(0 0)", "text [98] at(-5 0)"}},
      {"empty strings show nothing", "BT /F1 10 Tf () Tj [()] TJ ET", {}},
      {"text in a missing font falls back to Helvetica", "BT /F9 10 Tf (a) Tj ET", {"text [97]"}},
      {"leading, rise and next line", "BT /F1 10 Tf 12 TL 2 Ts 0 50 Td T* (a) Tj ET",
       {"text [97] at(0 40)"}},
      {"TD sets the leading", "BT /F1 10 Tf 0 -20 TD T* (a) Tj ET", {"text [97] at(0 -40)"}},
      {"' and \" move to the next line", "BT /F1 10 Tf 10 TL (a) ' 1 2 (b) \" ET",
       {"text [97] at(0 -10)", "text [98] at(0 -20)"}},
      {"Tm and cm place text", "2 0 0 2 0 0 cm BT /F1 10 Tf 1 0 0 1 10 20 Tm (a) Tj ET",
       {"text [97] at(20 40)"}},
      {"clipping text clips what follows", "BT /F1 10 Tf 7 Tr (a) Tj ET 0 0 5 5 re f",
       {"text [97] at(0 0) size10 mode7", "path f2 s0 [0 0 m, 5 0 l, 5 5 l, 0 5 l, 0 0 lh] "
                                           "m(1 0 0 1 0 0) fill#000000 stroke#000000 fcs1 "
                                           "clip0/2"}},
      {"text-only mode skips paths, images and shadings",
       "0 0 5 5 re f 0 0 m 5 5 l S /Im1 Do /Sh1 sh BI /W 1 /H 1 /CS /G /BPC 8 ID x EI", {}, 1},
      {"text-only mode keeps text, device colours and forms",
       "1 0 0 rg BT /F1 10 Tf (a) Tj ET /Fm3 Do",
       {"text [97] at(0 0) size10 mode0 fill#0000ff", "form n1"}, 1},
      {"text-only mode skips colour spaces and components",
       "/CS1 cs 1 sc /DeviceGray CS 1 SC BT /F1 10 Tf (a) Tj ET", {"fill#000000 stroke#000000"},
       1},
      {"text-only mode skips dashes and patterns",
       "[3 1] 0 d /Pattern cs /Pt1 scn BT /F1 10 Tf (a) Tj ET", {"fcs1$"}, 1},
      {"outside text-only mode the same dash and pattern apply",
       "[3 1] 0 d /Pattern cs /Pt1 scn BT /F1 10 Tf (a) Tj ET", {"fcs11 dash2"}},
      {"text-only mode still aborts on wrong counts", "0 0 m 1 l BT /F1 10 Tf (a) Tj ET", {}, 1},
      {"text-only mode reads past path groups", "0 0 m 5 5 l 1 2 3 4 re h BT /F1 10 Tf (a) Tj ET",
       {"text [97]"}, 1},
  };
}

// Each row gets a page of its own, but the fast path setting is whatever the caller left. A page
// that fails to open gives one text instead of none, so that a row expecting no objects fails as
// well.
std::vector<std::string> Interpret(const OpsCase& c) {
  InterpretedPage page(c.content, kResources, Objects());
  if (!page.opened()) return {"not opened"};
  // 10 is the object number behind /F1. The font has to be in place before Parse, which works out
  // the text positions.
  page.PlaceFont(10);
  PdfContentParseOptions options;
  options.text_only = c.text_only;
  options.form_objects = c.form_objects;
  page.Parse(options);
  return page.Descriptions();
}

TEST(ContentOps, SnippetsMakeTheirObjects) {
  for (const OpsCase& c : OpsCases()) {
    const std::vector<std::string> made = Interpret(c);
    // Fatal, because the loop below indexes both lists with one counter. It ends the whole test,
    // so rows after the failing one are not run.
    ASSERT_EQ(made.size(), c.objects.size()) << c.what << "\n" << testing::PrintToString(made);
    for (size_t i = 0; i < made.size(); ++i) {
      const std::string& expected = c.objects[i];
      // A plain substring can't show that something is absent: fcs1 is also found in "fcs11
      // dash2". Writing fcs1$ demands that nothing follows. The test for an empty string comes
      // first because back() needs a character.
      if (!expected.empty() && expected.back() == '$') {
        EXPECT_THAT(made[i], testing::EndsWith(expected.substr(0, expected.size() - 1))) << c.what;
      } else {
        EXPECT_THAT(made[i], testing::HasSubstr(expected)) << c.what;
      }
    }
  }
}

// Compares the image pointers and not the descriptions, which would read alike for two separate
// images of the same size.
TEST(ContentOps, RepeatedImageSharesOneImage) {
  InterpretedPage page("/Im1 Do /Im1 Do", kResources, Objects());
  page.Parse();
  const auto objects = page.Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(static_cast<PdfImageObject*>(objects[0])->GetImage(),
            static_cast<PdfImageObject*>(objects[1])->GetImage());
}

TEST(ContentOps, KerningMovesVerticalTextAlongY) {
  InterpretedPage page("BT /F1 10 Tf [500 (a) 1000] TJ (b) Tj ET", kResources, Objects());
  // The writing direction is set before Parse, since the positions are worked out while the
  // content is read.
  page.PlaceFont(10)->SetVertical(true);
  page.Parse();
  // 500 before "a" moves down by 5; "a" advances by its vertical width
  // (-1000, 10 down) and the 1000 after it by 10 more.
  EXPECT_THAT(page.Descriptions(), testing::ElementsAre(testing::HasSubstr("text [97] at(0 -5)"),
                                                        testing::HasSubstr("text [98] at(0 -25)")));
}

// Switches the path fast path for one scope.
class FastPathSwitch {
 public:
  explicit FastPathSwitch(bool enabled) { PdfContentParser::SetFastPathEnabled(enabled); }
  // Switches on instead of restoring the value it found, so the end of an inner scope would also
  // end the effect of an outer one.
  ~FastPathSwitch() { PdfContentParser::SetFastPathEnabled(true); }
};

std::vector<std::string> InterpretBothWays(const OpsCase& c, std::vector<std::string>* slow) {
  {
    // The block ends this object's life before the second run, which would otherwise take the slow
    // path too.
    FastPathSwitch off(false);
    *slow = Interpret(c);
  }
  return Interpret(c);
}

TEST(ContentFastPath, EverySnippetMakesTheSameObjects) {
  for (const OpsCase& c : OpsCases()) {
    std::vector<std::string> slow;
    // Both arguments are passed on by reference, so slow is read after it has been filled,
    // whichever argument is evaluated first.
    EXPECT_EQ(InterpretBothWays(c, &slow), slow) << c.what;
  }
}

// Path content of random operators, mostly with the numbers they take but
// now and then with a wrong count or a name between them.
std::string RandomPathContent(std::mt19937& random) {
  struct Operator {
    const char* name;
    int numbers;
  };
  // Painting and clipping operators are mixed with the building ones, so paths also get painted
  // while empty or half built.
  static const Operator kOperators[] = {{"m", 2}, {"l", 2}, {"c", 6}, {"v", 4}, {"y", 4},
                                        {"re", 4}, {"h", 0}, {"S", 0}, {"f", 0}, {"n", 0},
                                        {"W", 0}, {"B", 0}, {"s", 0}};
  std::string content;
  for (int i = 0; i < 40; ++i) {
    // 13 is the number of rows in kOperators and must follow it: a smaller value leaves rows
    // undrawn, a larger one reads past the end.
    const Operator& op = kOperators[random() % 13];
    // One draw in twenty replaces the right count by 0 to 7, which can happen to be the right one.
    const int numbers = random() % 20 == 0 ? static_cast<int>(random() % 8) : op.numbers;
    for (int n = 0; n < numbers; ++n) content += std::to_string(random() % 100) + " ";
    if (random() % 30 == 0) content += "/N ";
    content += op.name;
    content += " ";
  }
  return content;
}

TEST(ContentFastPath, RandomPathsWithWrongCountsMakeTheSameObjects) {
  // The fixed seed gives the same 200 contents on each run. Remainders of the raw generator also
  // keep them the same across standard libraries, whose distributions may differ.
  std::mt19937 random(33);
  int aborted_early = 0;
  for (int round = 0; round < 200; ++round) {
    OpsCase c{"random", RandomPathContent(random), {}};
    std::vector<std::string> slow;
    const std::vector<std::string> fast = InterpretBothWays(c, &slow);
    EXPECT_EQ(fast, slow) << c.content;
    // Fewer than three objects from 40 operators is taken as the sign of an early stop. It
    // measures the mix of contents and doesn't check the parser.
    if (slow.size() < 3) ++aborted_early;
  }
  // The random content must reach both outcomes: runs cut short by a wrong
  // count, and runs that make several objects.
  EXPECT_GT(aborted_early, 10);
  // From 11 to 189 of the 200 rounds may be short ones. A change to the seed or to the odds in
  // RandomPathContent can move the count out of this range.
  EXPECT_LT(aborted_early, 190);
}

}  // namespace
