// The progressive parse of pages and forms: steps and pauses, nesting,
// needless clips, Type 3 glyph records and split contents.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codec/pause_indicator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/content_parse_task.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "tests/pdf/page/content_parse_support.h"

namespace {

using pagetest::ExtraObject;
using pagetest::InterpretedPage;

// Asks for a pause at every check, so ContinueParse returns at its first chance and the smallest
// step of the parse becomes visible.
class AlwaysPause : public PauseIndicator {
 public:
  bool NeedToPauseNow() override { return true; }
};

// ContinueParse calls until the page is parsed, pausing after every step.
int StepsToParse(PdfPage* page) {
  // StartParse gets only the address, so the options stay in scope until the last ContinueParse
  // call has returned.
  PdfContentParseOptions options;
  page->StartParse(&options);
  AlwaysPause pause;
  int steps = 0;
  // The cap turns a parse that never finishes into a wrong count of 1000 instead of a hanging
  // test.
  while (page->GetParseState() != kParsed && steps < 1000) {
    page->ContinueParse(&pause);
    ++steps;
  }
  return steps;
}

// One InterpretedPage at a time: each holds the module manager of its
// scope.
TEST(ContentParse, StepsAddAtMostAHundredObjects) {
  std::string content;
  // Each line strokes one path and so makes one object. Although a pause is wanted all along, the
  // first call still adds a full 100, and the second adds the remaining 50 and finishes.
  for (int i = 0; i < 150; ++i) content += "0 0 m 5 5 l S\n";
  InterpretedPage paths(content);
  PdfContentParseOptions options;
  paths.page()->StartParse(&options);
  AlwaysPause pause;
  paths.page()->ContinueParse(&pause);
  EXPECT_EQ(paths.page()->GetParseState(), kParsing);
  EXPECT_EQ(paths.page()->GetObjectList().GetCount(), 100);
  paths.page()->ContinueParse(&pause);
  EXPECT_EQ(paths.page()->GetParseState(), kParsed);
  EXPECT_EQ(paths.page()->GetObjectList().GetCount(), 150);
}

TEST(ContentParse, EmptyContentTakesOneStep) {
  InterpretedPage empty("");
  PdfContentParseOptions options;
  // StartParse alone does not finish even an empty page; one ContinueParse call is needed to reach
  // kParsed.
  EXPECT_EQ(StepsToParse(empty.page()), 1);
  EXPECT_EQ(empty.page()->GetObjectList().GetCount(), 0);

  // A parsed page is not parsed again.
  empty.page()->ParseContent(&options);
  EXPECT_EQ(empty.page()->GetParseState(), kParsed);
}

TEST(ContentParse, ContentsSplitOverStreamsParsesAsOne) {
  // The first stream leaves both q and a path open, the second extends that path, and the third
  // strokes it and restores the state, so the rectangle is black again. No piece ends in a blank,
  // so the join has to separate them, or "m" and "5" would run together into one word.
  InterpretedPage page(std::vector<std::string>{"q 1 0 0 rg 0 0 m", "5 5 l", "S Q 0 0 1 1 re f"});
  page.Parse();
  EXPECT_THAT(page.Descriptions(),
              testing::ElementsAre(testing::HasSubstr("path f0 s1 [0 0 m, 5 5 l] m(1 0 0 1 0 0) fill#0000ff"),
                                   testing::HasSubstr("path f2 s0 [0 0 m, 1 0 l, 1 1 l, 0 1 l, 0 0 lh] m(1 0 0 1 0 0) fill#000000")));
}

// Forms 10 to 27, each painting a rectangle and drawing the next.
std::vector<ExtraObject> FormChain() {
  std::vector<ExtraObject> forms;
  // The chain is longer than the limit: the seventeenth form is object 26, so object 27 is never
  // drawn. The nesting limit ends the descent, not a lack of forms, and the /Next 28 of the last
  // form has no object behind it.
  for (uint32_t objnum = 10; objnum < 28; ++objnum) {
    forms.push_back({objnum,
                     "<< /Subtype /Form /Resources << /XObject << /Next " +
                         std::to_string(objnum + 1) + " 0 R >> >> >>",
                     "0 0 5 5 re f /Next Do", true});
  }
  return forms;
}

TEST(ContentParse, SeventeenthNestedFormAddsNothing) {
  InterpretedPage page("/F Do", "<< /XObject << /F 10 0 R >> >>", FormChain());
  page.Parse();
  // Down the chain: each form holds its rectangle and the next form, up to
  // the sixteenth; the seventeenth is made but interprets nothing.
  const PdfPageObjectHolder* holder = page.page();
  int level = 0;
  for (;;) {
    const PtrList& objects = holder->GetObjectList();
    const PdfPageObject* last =
        objects.GetTailPosition() ? static_cast<PdfPageObject*>(objects.GetTailPosition()->data)
                                  : nullptr;
    // Each form paints before it draws the next one, so the nested form is the last object of its
    // holder. The walk stops at the seventeenth form, whose empty list has no tail.
    if (!last || last->GetKind() != kFormObject) break;
    holder = static_cast<const PdfFormObject*>(last)->form;
    ++level;
    // Levels 1 to 16 are objects 10 to 25, each with a rectangle and a form. Level 17 is left out
    // here and must be empty, as checked after the loop.
    if (level <= 16) {
      EXPECT_EQ(holder->GetObjectList().GetCount(), 2) << "level " << level;
    }
  }
  EXPECT_EQ(level, 17);
  EXPECT_EQ(holder->GetObjectList().GetCount(), 0);
}

TEST(ContentParse, NeedlessClipsAreDropped) {
  const char kResources[] =
      "<< /Shading << /Sh 10 0 R >> >>";
  const std::vector<ExtraObject> shading = {
      {10, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function"
           " << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"}};
  // The adjacent literals form a single content string, so the trailing blanks are needed to keep
  // each Q apart from the next q. Every group restores the state, so no clip carries over into the
  // next.
  InterpretedPage page(
      "q 0 0 100 100 re W n 10 10 20 20 re f Q "  // the clip holds the object: dropped
      "q 0 0 15 15 re W n 10 10 20 20 re f Q "    // the clip cuts it: kept
      "q 0 0 15 100 re W n 0 0 100 15 re W n 10 10 20 20 re f Q "  // two paths: kept
      "q 0 0 100 100 re W n /Sh sh Q",            // shadings keep theirs
      kResources, shading);
  page.Parse();
  // The sh operator has no path of its own and fills the current clip region, which is why the
  // shading's box equals the clip's box.
  EXPECT_THAT(page.Descriptions(),
              testing::ElementsAre(testing::Not(testing::HasSubstr("clip")),
                                   testing::HasSubstr("clip1/0 box(0 15 0 15)"),
                                   testing::HasSubstr("clip2/0"),
                                   testing::HasSubstr("shading box(0 100 0 100) clip1/0")));
}

// The expected record lists colored, resource_missing, width and box, in that order.
struct GlyphCase {
  const char* what;
  std::string content;
  Type3GlyphRecord expected;
};

TEST(ContentParse, Type3GlyphRecordComesFromD0AndD1) {
  // Glyph values come out in thousandths: a width of 0.5 gives 500, and a right edge of 0.7004
  // gives 700.4, rounded to 700. IntRect takes left, top, right and bottom, so the d1 box -0.1
  // -0.2 0.7004 0.8 becomes (-100, 800, 700, -200). With d0 the box keeps its default.
  const GlyphCase cases[] = {
      {"d0 gives a coloured glyph's width", "0.5 0 d0 0 0 m 1 1 l S", {1, 0, 500, IntRect()}},
      {"d1 gives width and box, rounded", "0.6 0 -0.1 -0.2 0.7004 0.8 d1 0 0 1 1 re f",
       {0, 0, 600, IntRect(-100, 800, 700, -200)}},
      {"a missing resource is reported", "0.5 0 d0 /Nope Do", {1, 1, 500, IntRect()}},
  };
  for (const GlyphCase& c : cases) {
    // The page has no content and merely lends its document and resources; the glyph is stream 10,
    // parsed as a form. The empty resources make /Nope unresolvable. The page ends with each
    // round, so two never exist together.
    InterpretedPage page("", "<< >>", {{10, "<< >>", c.content, true}});
    PdfStream* glyph_stream =
        page.document()->GetTable()->GetIndirectObject(10)->AsStream();
    PdfForm glyph(page.document(), page.page()->GetResources(), glyph_stream);
    Type3GlyphRecord record;
    PdfContentParseOptions options;
    glyph.ParseContent(&options, nullptr, nullptr, &record);
    EXPECT_EQ(record.colored, c.expected.colored) << c.what;
    EXPECT_EQ(record.resource_missing, c.expected.resource_missing) << c.what;
    EXPECT_EQ(record.width, c.expected.width) << c.what;
    EXPECT_EQ(record.box.left, c.expected.box.left) << c.what;
    EXPECT_EQ(record.box.top, c.expected.box.top) << c.what;
    EXPECT_EQ(record.box.right, c.expected.box.right) << c.what;
    EXPECT_EQ(record.box.bottom, c.expected.box.bottom) << c.what;
  }
}

TEST(ContentParse, FormBoxClipsAndMatrixPlacesFlattenedContent) {
  InterpretedPage page("2 0 0 2 10 10 cm /F Do", "<< /XObject << /F 10 0 R >> >>",
                       {{10, "<< /Subtype /Form /BBox [0 0 4 4] /Matrix [1 0 0 1 1 1] >>",
                         "0 0 m 8 8 l S", true}});
  PdfContentParseOptions options;
  // With form_objects off, the form's content lands in the page's own list and no form object is
  // made. The matrices combine, form first: the origin moves to 1, then 2 * 1 + 10 = 12, hence m(2
  // 0 0 2 12 12). The box edge at 4 becomes 2 * (4 + 1) + 10 = 20. The line runs on to 8 8, past
  // the box, so the clip is not needless and stays.
  options.form_objects = 0;
  page.Parse(options);
  EXPECT_THAT(page.Descriptions(),
              testing::ElementsAre(testing::HasSubstr(
                  "path f0 s1 [0 0 m, 8 8 l] m(2 0 0 2 12 12) fill#000000 stroke#000000 fcs1 "
                  "clip1/0 box(12 20 12 20)")));
}

}  // namespace
