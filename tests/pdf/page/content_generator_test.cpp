/*
 * Builds pages out of path, text, image and form objects, has the generator write them as content
 * operators, and compares the text with an expected string. The generator remembers which states
 * it has already written, so an expected string depends on the order in which the objects were
 * added. What an operator cannot hold itself goes into a Resources dictionary under a made-up
 * name, and several tests follow that name back to its object. Those lookups come after the
 * content is generated, since generating is what fills the dictionary.
 */
#include "pdf/page/content_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/form.h"
#include "pdf/page/image_object.h"
#include "pdf/page/pdf_pattern.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/text_object.h"
#include "tests/pdf/page/content_test_support.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/support/fake_font.h"

namespace {

using pagetest::GeneratedPage;
using pdftest::Text;

// What AddRect(0, 0, 10, 10) turns into when it is filled and not stroked. AddRect takes two
// corners while re takes a corner, a width and a height, which only look alike here because the
// first corner is the origin.
constexpr char kRect[] = "0 0 10 10 re\nf\n";

// An image of an indirect stream of the document.
PdfImage* IndirectImage(GeneratedPage& page, const std::string& dict = "<< /Width 1 /Height 1 "
                                                                      "/ColorSpace /DeviceGray "
                                                                      "/BitsPerComponent 8 >>") {
  PdfStream* stream = page.AddIndirect(dict + " stream\nx\nendstream")->AsStream();
  // If the parsed object is no stream, one without data is built from the same dictionary, which
  // release() hands over, and is registered with the document so that it still has an object
  // number.
  if (!stream) {
    auto* made = new PdfStream(nullptr, 0, pdftest::Parse(dict).release()->AsDictionary());
    page.document()->GetTable()->AddIndirectObject(made);
    stream = made;
  }
  return DocResourceCache::Of(page.document())->GetImage(stream);
}

TEST(ContentGen, ImageWithNullStatesAsTheImageRouteBuildsIt) {
  GeneratedPage page;
  PdfImage* image = new PdfImage(page.document());
  auto bitmap = pagetest::MakeBitmap(2, 2, kFormat24, [](int, int) { return 0u; });
  ASSERT_TRUE(image->SetBitmap(bitmap.get(), false));
  // An image fills the unit square, so its size on the page is the scale of its matrix: 612 and
  // 792 come back as the a and d operands of cm.
  pagetest::PlaceImage(page.page(), image, 612, 792);
  EXPECT_EQ(page.Generate(), "q 612 0 0 792 0 0 cm /KVX1 Do Q\n");
  const PdfDictionary* resources = page.page()->GetDict()->GetDict("Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources->GetObjNum(), 0u);
  // The same pointer, not an equal object: the resource name must lead to the stream the image
  // itself uses.
  EXPECT_EQ(resources->GetDict("XObject")->GetStream("KVX1"), image->GetStream());
  EXPECT_NE(image->GetStream()->GetObjNum(), 0u);
}

TEST(ContentGen, DegenerateImagesWriteNothing) {
  GeneratedPage page;
  PdfImage* image = IndirectImage(page);
  pagetest::PlaceImage(page.page(), image, 0, 10);
  pagetest::PlaceImage(page.page(), image, 10, 0);
  PdfImageObject* nan = pagetest::PlaceImage(page.page(), image, 10, 10);
  // The scale of 10 by 10 is fine here and just the offset is NaN, so a check of width and height
  // alone would let this image through.
  nan->matrix.e = std::nanf("");
  page.Add(new PdfImageObject());  // no image at all
  EXPECT_EQ(page.Generate(), "");
}

TEST(ContentGen, DefaultStatesWriteNoOperators) {
  GeneratedPage page;
  PdfPathObject* path = page.AddRect(0, 0, 10, 10);
  // GetModify creates the state block with its default values. Such a block must count the same as
  // a null one, which is what the second rectangle has.
  path->states.graph_state.GetModify();
  path->states.text_state.GetModify();
  path->states.general_state.GetModify();
  page.AddRect(0, 0, 10, 10);  // all blocks null
  EXPECT_EQ(page.Generate(), std::string(kRect) + kRect);
}

TEST(ContentGen, GraphStateInItsOrder) {
  GeneratedPage page;
  PdfPathObject* path = page.AddRect(0, 0, 10, 10);
  StrokeState* stroke = path->states.graph_state.GetModify();
  stroke->line_cap = 1;
  // The dash array gets its size before its entries are written.
  stroke->SetDashCount(2);
  stroke->dash_array[0] = 3;
  stroke->dash_array[1] = 2.5f;
  stroke->dash_phase = 1;
  stroke->line_join = 2;
  stroke->line_width = 0.25f;
  stroke->miter_limit = 4;
  path->stroke = 1;
  PdfPathObject* second = page.AddRect(0, 0, 10, 10);
  // Both paths share one state block until GetModify on the next line gives the second its own.
  // Were the block changed in place, the first path would come out with a width of 2 instead of
  // 0.25.
  second->states.graph_state = path->states.graph_state;
  second->states.graph_state.GetModify()->line_width = 2;
  // Just the width differs for the second path, so 2 w is all it writes. It does not take over the
  // stroke flag, which belongs to the path and not to the state, so it ends in f where the first
  // ends in B.
  EXPECT_EQ(page.Generate(),
            "1 J [3 2.5 ] 1 d 2 j 0.25 w 4 M 0 0 10 10 re\nB\n2 w " + std::string(kRect));
}

TEST(ContentGen, PathsRectanglesCurvesAndMatrices) {
  GeneratedPage page;
  auto* path = page.Add(new PdfPathObject());
  PointPath* points = path->path.GetModify();
  points->AddPointCount(6);
  points->GetPoints()[0] = {0, 0, kPointMoveTo};
  points->GetPoints()[1] = {1.5f, 1, kPointBezier};
  points->GetPoints()[2] = {2, 2, kPointBezier};
  // Three Bezier points in a row make one c operator, and the close flag of the last one adds the
  // h behind it.
  points->GetPoints()[3] = {3, 3, kPointBezier | kPointClose};
  points->GetPoints()[4] = {4, 0, kPointLineTo};
  points->GetPoints()[5] = {5, 0, kPointLineTo | kPointClose};
  path->fill_type = kFillEvenOdd;
  PdfPathObject* moved = page.AddRect(1, 2, 4, 8);
  // A matrix other than the identity is put between q and Q, so it cannot reach the next object.
  // The points stay untransformed: corners 1 2 and 4 8 give 1 2 3 6 re.
  moved->matrix = Matrix(2, 0, 0, 2, 5, 6);
  moved->stroke = 1;
  moved->fill_type = kNoFill;
  // Two Bezier points are too few for a c operator, so just the move is written. With neither fill
  // nor stroke set, the path ends in n.
  PdfPathObject* cut = page.Add(new PdfPathObject());  // a curve cut short
  cut->path.GetModify()->AddPointCount(3);
  cut->path.GetModify()->GetPoints()[0] = {0, 0, kPointMoveTo};
  cut->path.GetModify()->GetPoints()[1] = {1, 1, kPointBezier};
  cut->path.GetModify()->GetPoints()[2] = {2, 2, kPointBezier};
  page.Add(new PdfPathObject());  // no path: nothing to paint
  EXPECT_EQ(page.Generate(),
            "0 0 m\n1.5 1 2 2 3 3 c h\n4 0 l\n5 0 l h\nf*\n"
            "q 2 0 0 2 5 6 cm 1 2 3 6 re\nS\nQ "
            "0 0 m\nn\n");
}

TEST(ContentGen, ClipsOpenSwitchAndCloseTheirSaveLevels) {
  struct Case {
    const char* name;
    // Adds a fourth rectangle under the first clip, so that the content ends with a save level
    // still to be closed.
    bool last_clipped;
    std::string expected;
  };
  const std::string clip_a = "10 10 100 100 re\nW n\n";
  // The second entry of this clip is a path without points. It is not skipped but written as a
  // bare move with W n, so the clip keeps both of its entries.
  const std::string clip_b = "20 20 50 50 re\nW* n\n0 0 m W n ";
  const Case cases[] = {
      {"ends unclipped", false, "q " + clip_a + kRect + "Q q " + clip_b + kRect + "Q " + kRect},
      {"ends clipped", true, "q " + clip_a + kRect + "Q q " + clip_b + kRect + "Q " + kRect +
                                 "q " + clip_a + kRect + "Q "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneratedPage page;
    ClipPathRef a;
    a.AppendPath(pagetest::RectPath(10, 10, 110, 110), kClipNonZero, false);
    ClipPathRef b;
    b.AppendPath(pagetest::RectPath(20, 20, 70, 70), kClipEvenOdd, false);
    b.AppendPath(PathRef(), kClipNonZero, false);
    page.AddRect(0, 0, 10, 10)->states.clip_path = a;
    page.AddRect(0, 0, 10, 10)->states.clip_path = b;
    page.AddRect(0, 0, 10, 10);
    // The level that held this clip was closed two objects ago, so the clip is written out again
    // in full.
    if (c.last_clipped) page.AddRect(0, 0, 10, 10)->states.clip_path = a;
    EXPECT_EQ(page.Generate(), c.expected);
  }
}

// A clip switch drops the established states, so the next object writes
// its own again.
TEST(ContentGen, StatesAfterAClipSwitchAreWrittenAgain) {
  GeneratedPage page;
  ClipPathRef clip;
  clip.AppendPath(pagetest::RectPath(0, 0, 5, 5), kClipNonZero, false);
  PdfPathObject* first = page.AddRect(0, 0, 10, 10);
  first->states.graph_state.GetModify()->line_width = 3;
  PdfPathObject* second = page.AddRect(0, 0, 10, 10);
  second->states.graph_state = first->states.graph_state;
  // Opening a save level keeps what is established: the width of 3 was written before the q and
  // holds inside it, so this object writes no state.
  second->states.clip_path = clip;
  PdfPathObject* third = page.AddRect(0, 0, 10, 10);
  // The Q before this object leaves nothing established to compare with, so all five values are
  // written, defaults included. The first object was compared with the defaults and wrote just 3
  // w.
  third->states.graph_state = first->states.graph_state;
  EXPECT_EQ(page.Generate(), "3 w " + std::string(kRect) + "q 0 0 5 5 re\nW n\n" + kRect +
                                 "Q 0 J [] 0 d 0 j 3 w 10 M " + kRect);
}

TEST(ContentGen, ContentMarksOpenAndCloseByCommonPrefix) {
  GeneratedPage page;
  PdfDictionary* properties = page.AddIndirect("<< /Lang (en) >>")->AsDictionary();
  pdftest::ObjectPtr mcid = pdftest::Parse("<< /MCID 3 >>");
  pdftest::ObjectPtr direct = pdftest::Parse("<< /Alt (x) >>");
  page.AddRect(0, 0, 10, 10)->content_marks.AddMark("P", nullptr, false);
  ContentMarkRef& span = page.AddRect(0, 0, 10, 10)->content_marks;
  span.AddMark("P", nullptr, false);
  span.AddMark("Span", mcid->AsDictionary(), true);
  // Shares no leading mark with the object before it, so both P and Span are closed, giving EMC
  // EMC. Its dictionary is passed as not direct and is therefore named through Properties, while
  // direct ones are written inline.
  page.AddRect(0, 0, 10, 10)->content_marks.AddMark("Figure", properties, false);
  // A space cannot stand in a name and is written as #20.
  page.AddRect(0, 0, 10, 10)->content_marks.AddMark("My Tag", direct->AsDictionary(), true);
  EXPECT_EQ(page.Generate(), "/P BMC " + std::string(kRect) + "/Span <</MCID 3>> BDC " + kRect +
                                 "EMC EMC /Figure /KVP1 BDC " + kRect + "EMC /My#20Tag " +
                                 Text(direct.get()) + " BDC " + kRect + "EMC ");
  const PdfDictionary* resources = page.page()->GetDict()->GetDict("Resources");
  EXPECT_EQ(resources->GetDict("Properties")->GetDict("KVP1"), properties);
}

TEST(ContentGen, ColoursAndPatternColoursThroughCsAndScn) {
  GeneratedPage page;
  PdfObject* pattern_dict = page.AddIndirect("<< /PatternType 1 /PaintType 2 >>");
  PdfTilingPattern pattern(page.document(), pattern_dict);
  PdfPathObject* path = page.AddRect(0, 0, 10, 10);
  const float half = 0.5f;
  // A tiling pattern of PaintType 2 has no colour of its own, so the component 0.5 goes before the
  // pattern name in scn.
  path->states.color_state.GetModify()->fill_color.SetPattern(&pattern, &half, 1);
  const float red[] = {1, 0, 0};
  path->states.color_state.SetStrokeColor(ColorSpaceByName("DeviceRGB"), red, 3);
  PdfPathObject* cmyk = page.AddRect(0, 0, 10, 10);
  const float ink[] = {0, 0.25f, 0.5f, 1};
  // The stroke colour stays shared with the first path and is already established, so the second
  // path writes cs and scn but no CS.
  cmyk->states.color_state = path->states.color_state;
  cmyk->states.color_state.SetFillColor(ColorSpaceByName("DeviceCMYK"), ink, 4);
  EXPECT_EQ(page.Generate(), "/Pattern cs 0.5 /KVP1 scn /DeviceRGB CS 1 0 0 SCN " +
                                 std::string(kRect) + "/DeviceCMYK cs 0 0.25 0.5 1 scn " + kRect);
}

// A colour space loaded from an array names it among the ColorSpace
// resources.
class ArraySpace : public PdfColorSpace {
 public:
  // The array is what sets this space apart from the device spaces, which are written by their own
  // names: with it, the generator lists the space as KVC1.
  explicit ArraySpace(PdfArray* array) : PdfColorSpace(kFamilyCalGray, 1, false) {
    SetArray(array);
  }
  // Reads one component, matching the count of 1 given to the constructor. The expected content
  // holds the component itself, not the RGB value made here.
  bool GetRGB(const float* components, float& r, float& g, float& b) const override {
    r = g = b = components[0];
    return true;
  }
};

TEST(ContentGen, LoadedColourSpacesAreListed) {
  GeneratedPage page;
  PdfArray* array = page.AddIndirect("[/CalGray << /WhitePoint [1 1 1] >>]")->AsArray();
  ArraySpace space(array);
  PdfPathObject* path = page.AddRect(0, 0, 10, 10);
  const float gray = 0.5f;
  path->states.color_state.SetFillColor(&space, &gray, 1);
  EXPECT_EQ(page.Generate(), "/KVC1 cs 0.5 scn " + std::string(kRect));
  const PdfDictionary* resources = page.page()->GetDict()->GetDict("Resources");
  EXPECT_EQ(resources->GetDict("ColorSpace")->GetArray("KVC1"), array);
}

// A page with a fake font tied to a font dictionary of the page's document, so that texts using it
// can be written with a Tf that resolves.
struct TextPage : GeneratedPage {
  TextPage() {
    font_dict = AddIndirect("<< /Type /Font /Subtype /Type1 /BaseFont /Fake >>")->AsDictionary();
    font.SetFontDict(document(), font_dict);
  }
  PdfTextObject* AddText(const std::string& first, const std::string& second, float x,
                         float y) {
    return Add(MakeText(first, second, x, y));
  }
  // A text object of the font, size 12, not on the page.
  PdfTextObject* MakeText(const std::string& first, const std::string& second, float x,
                          float y) {
    auto* text = new PdfTextObject();
    PdfTextState* state = text->states.text_state.GetModify();
    state->font = &font;
    state->font_size = 12;
    const ByteString strings[] = {ByteString(first.c_str()), ByteString(second.c_str())};
    const float kerning = 120;
    // The kerning stands between the two strings. With an empty second string the count is 1, and
    // just the first is shown.
    text->SetSegments(strings, &kerning, second.empty() ? 1 : 2);
    text->SetPosition(x, y);
    return text;
  }
  PdfDictionary* font_dict;
  kqtest::FakeFont font;
};

TEST(ContentGen, TextBlocksAndTextState) {
  TextPage page;
  PdfTextObject* first = page.AddText("A(B", "C", 100, 200);
  // TD moves relative to the start of the previous line, so x 110 after x 100 is written as 10 0.
  PdfTextObject* second = page.AddText("D", "", 110, 200);
  second->states.text_state = first->states.text_state;
  PdfTextObject* third = page.AddText("E", "", 100, 100);
  PdfTextState* state = third->states.text_state.GetModify();
  state->char_space = 1;
  state->word_space = 2;
  // The position is written in the units of the new matrix, which also resets the line start: 100
  // divided by 2 gives 50 50 TD.
  state->matrix[0] = state->matrix[3] = 2;
  // Mode 5 strokes and also adds to the clip. It is written as 1, the stroke without the clip
  // part.
  state->text_mode = 5;
  // Path operators may not stand inside a text object, so this rectangle forces an ET and later a
  // new BT.
  page.AddRect(0, 0, 10, 10);
  PdfTextObject* fourth = page.AddText("F", "", 10, 20);
  // BT resets the text matrix, so no Tm is needed to undo the scale of 2. Spacing and render mode
  // outlive ET and must be set back to 0, while the unchanged font is not written again.
  fourth->states.text_state = first->states.text_state;
  EXPECT_EQ(page.Generate(),
            "BT\n/KVF1 12 Tf 100 200 TD[(A\\(B)120(C)]TJ\n10 0 TD[(D)]TJ\n"
            "1 Tc 2 Tw 2 0 0 2 0 0 Tm 1 Tr 50 50 TD[(E)]TJ\nET\n" +
                std::string(kRect) + "BT\n0 Tc 0 Tw 0 Tr 10 20 TD[(F)]TJ\nET\n");
  const PdfDictionary* fonts = page.page()->GetDict()->GetDict("Resources")->GetDict("Font");
  EXPECT_EQ(fonts->GetDict("KVF1"), page.font_dict);
}

// Text drawn as a clip is written in render mode 7, which the next text
// object then changes back.
TEST(ContentGen, TextClips) {
  TextPage page;
  PdfTextObject* clip_text = page.MakeText("A", "", 10, 20);
  ClipPathRef clip;
  clip.AppendTexts(&clip_text, 1);
  page.AddRect(0, 0, 10, 10)->states.clip_path = clip;
  // Has the same clip as the rectangle, so both stay within one save level. The font set by the
  // clip text still holds there, which is why no second Tf appears.
  page.AddText("B", "", 30, 40)->states.clip_path = clip;
  EXPECT_EQ(page.Generate(), "q BT\n7 Tr /KVF1 12 Tf 10 20 TD[(A)]TJ\nET\n" + std::string(kRect) +
                                 "BT\n0 Tr 30 40 TD[(B)]TJ\nET\nQ ");
}

TEST(ContentGen, TextWithoutFontOrWithASingularMatrixIsLeftOut) {
  TextPage page;
  PdfTextObject* no_font = page.AddText("A", "", 10, 10);
  no_font->states.text_state.GetModify()->font = nullptr;
  PdfTextObject* singular = page.AddText("B", "", 10, 10);
  float* matrix = singular->states.text_state.GetModify()->matrix;
  // An all-zero matrix has no inverse, so no TD operands could lead to the wanted position.
  matrix[0] = matrix[1] = matrix[2] = matrix[3] = 0;
  page.AddText("C", "", 10, 10)->states.text_state.GetModify()->matrix[0] = std::nanf("");
  const std::string content = page.Generate();
  // Looks for the positioning operator rather than comparing the whole text, so state operators
  // written before a text is dropped do not matter.
  EXPECT_EQ(content.find("TD"), std::string::npos) << content;
  // The text block is opened and closed even though no text in it is shown.
  EXPECT_EQ(content.substr(0, 3), "BT\n");
  EXPECT_EQ(content.substr(content.size() - 3), "ET\n");
}

// A stock font belongs to no document: the page gets a copy of its
// dictionary, and the font keeps its own.
TEST(ContentGen, StockFontsAreCopiedNotAdopted) {
  TextPage page;
  pdftest::ObjectPtr stock_dict =
      pdftest::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // Passing no document is what makes this a stock font.
  page.font.SetFontDict(nullptr, stock_dict->AsDictionary());
  page.AddText("A", "", 10, 10);
  PdfTextObject* other = page.AddText("B", "", 20, 10);
  // A new size needs a new Tf but no new resource: the dictionary copied for the first text is
  // found again, hence the count of 1 below.
  other->states.text_state.GetModify()->font_size = 10;
  EXPECT_EQ(page.Generate(), "BT\n/KVF1 12 Tf 10 10 TD[(A)]TJ\n/KVF1 10 Tf 10 0 TD[(B)]TJ\nET\n");
  const PdfDictionary* fonts = page.page()->GetDict()->GetDict("Resources")->GetDict("Font");
  EXPECT_EQ(fonts->GetCount(), 1);
  const PdfDictionary* copy = fonts->GetDict("KVF1");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, stock_dict.get());
  EXPECT_TRUE(copy->IsIdentical(stock_dict.get()));
  // Object number 0 means the font's dictionary is still a direct object, not taken into the
  // document.
  EXPECT_EQ(stock_dict->GetObjNum(), 0u);
}

TEST(ContentGen, RenderingIntentFlatnessAndGraphicsStateDictionaries) {
  GeneratedPage page;
  // Intent and flatness have operators of their own, ri and i. The alpha has none and goes through
  // a graphics state dictionary and gs.
  auto general = [&](int intent, float flatness, float fill_alpha) {
    PdfPathObject* path = page.AddRect(0, 0, 10, 10);
    PdfGeneralState* state = path->states.general_state.GetModify();
    state->rendering_intent = intent;
    state->flatness = flatness;
    state->fill_alpha = fill_alpha;
  };
  general(3, 2, 0.5f);
  general(3, 2, 0.5f);
  // Back to full alpha still takes a gs, because the 0.5 of KVE1 is in force until something
  // replaces it.
  general(0, 1, 1);
  general(3, 2, 0.5f);
  EXPECT_EQ(page.Generate(), "/Perceptual ri 2 i /KVE1 gs " + std::string(kRect) + kRect +
                                 "/RelativeColorimetric ri 1 i /KVE2 gs " + kRect +
                                 "/Perceptual ri 2 i /KVE1 gs " + kRect);
  const PdfDictionary* states = page.page()->GetDict()->GetDict("Resources")->GetDict("ExtGState");
  // The dictionary lists blend mode, soft mask and both alphas even at their defaults, so
  // selecting it replaces whatever an earlier gs set for them.
  EXPECT_EQ(Text(states->GetDict("KVE1")), "<</BM/Normal/SMask/None/CA 1/ca 0.5/AIS false>>");
  EXPECT_EQ(states->GetCount(), 2);
}

TEST(ContentGen, FormsWriteTheirInverseMatrixAndCloseTheirSaveLevel) {
  struct Case {
    const char* matrix;
    // The inverse of the form's matrix, followed by q. For a scale of 2 and an offset of 10 that
    // is 0.5 and -10 / 2 = -5. An all-zero scale has no inverse, so that case has no cm.
    const char* prefix;
  };
  const Case cases[] = {
      {"", "1 0 0 1 0 0 cm q "},
      {"/Matrix [2 0 0 2 10 10]", "0.5 0 0 0.5 -5 -5 cm q "},
      {"/Matrix [0 0 0 0 1 1]", "q "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    GeneratedPage page;
    PdfStream* stream =
        page.AddIndirect(std::string("<< /Type /XObject /Subtype /Form ") + c.matrix +
                         " /Filter /FlateDecode >> stream\nold\nendstream")
            ->AsStream();
    ASSERT_NE(stream, nullptr);
    PdfForm form(page.document(), nullptr, stream);
    auto* path = new PdfPathObject();
    path->path = pagetest::RectPath(0, 0, 10, 10);
    path->fill_type = kFillNonZero;
    // The path is not stroked, yet a stroke alpha other than 1 is enough to call for a gs.
    path->states.general_state.GetModify()->stroke_alpha = 0.25f;
    form.InsertObject(nullptr, path);
    PdfContentGenerator(&form).GenerateContent();
    // Without Resources of its own, the form gets them for its ExtGState.
    EXPECT_EQ(pdftest::StreamData(stream),
              std::string(c.prefix) + "/KVE1 gs " + kRect + "Q");
    // The new data is plain text. A FlateDecode entry left over from the old data would make a
    // reader try to inflate it.
    EXPECT_FALSE(stream->GetDict()->KeyExist("Filter"));
    ASSERT_NE(stream->GetDict()->GetDict("Resources"), nullptr);
    EXPECT_NE(stream->GetDict()->GetDict("Resources")->GetDict("ExtGState"), nullptr);
  }
}

TEST(ContentGen, ImageColourSpaceArraysAreListedUnderColorSpace) {
  GeneratedPage page;
  PdfImage* image = IndirectImage(
      page, "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
            "/ColorSpace [/Indexed /DeviceRGB 0 <FF0000>] >>");
  pagetest::PlaceImage(page.page(), image, 10, 10);
  pagetest::PlaceImage(page.page(), image, 20, 20);
  EXPECT_EQ(page.Generate(), "q 10 0 0 10 0 0 cm /KVX1 Do Q\nq 20 0 0 20 0 0 cm /KVX1 Do Q\n");
  const PdfDictionary* resources = page.page()->GetDict()->GetDict("Resources");
  const PdfArray* listed = resources->GetDict("ColorSpace")->GetArray("KVC1");
  ASSERT_NE(listed, nullptr);
  EXPECT_NE(listed->GetObjNum(), 0u);
  const PdfObject* on_image = image->GetStream()->GetDict()->GetElement("ColorSpace");
  // The array started out directly inside the image's dictionary. Listing it made it an indirect
  // object, and the image must now refer to that same object rather than keep a second copy.
  ASSERT_NE(on_image->AsReference(), nullptr);
  EXPECT_EQ(on_image->AsReference()->GetRefObjNum(), listed->GetObjNum());
}

// Below 1025 objects an equal resource is found by value; from there on
// every resource gets an invented name without a search.
TEST(ContentGen, ResourceReuseAndNameInvention) {
  for (const int count : {1024, 20000}) {
    SCOPED_TRACE(count);
    GeneratedPage page;
    PdfImage* image = IndirectImage(page);
    for (int i = 0; i < count; ++i) pagetest::PlaceImage(page.page(), image, 1, 1, i, 0);
    const std::string content = page.Generate();
    const PdfDictionary* xobjects =
        page.page()->GetDict()->GetDict("Resources")->GetDict("XObject");
    if (count <= 1024) {
      EXPECT_EQ(xobjects->GetCount(), 1);
      continue;
    }
    EXPECT_EQ(xobjects->GetCount(), count);
    std::set<std::string> names;
    ByteString key;
    // GetNextElement moves the position on and fills in the key; the loop ends when the position
    // becomes 0.
    for (int32_t position = xobjects->GetStartPosition(); position;) {
      const PdfObject* value = xobjects->GetNextElement(position, key);
      names.insert(std::string(key.GetCStr()));
      EXPECT_EQ(value->GetDirect(), image->GetStream());
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(count));
    // Every name the content uses resolves.
    std::set<std::string> used;
    // The search text is 5 characters long, so the name starts at at + 5 and runs up to the next
    // Do.
    for (size_t at = content.find(" cm /"); at != std::string::npos;
         at = content.find(" cm /", at + 1)) {
      used.insert(content.substr(at + 5, content.find(" Do", at) - at - 5));
    }
    // Equality checks both directions: no name in the content lacks an entry, and no entry goes
    // unused.
    EXPECT_EQ(used, names);
    EXPECT_TRUE(names.count("KVX0"));
    // The digits 19999 are the index of the last of the 20000 images.
    EXPECT_TRUE(names.count("KVX019999"));
  }
}

}  // namespace

namespace {

// Beyond 2^31 a whole number would read back as an integer no reader holds;
// NaN and the infinities have no number at all.
TEST(ContentGen, NumbersEveryReaderCanHold) {
  GeneratedPage page;
  // 3e9 lies above 2^31 = 2147483648, so it is written with .0 and reads back as a real number.
  page.AddRect(0, 0, 3e9f, 10);
  // A NaN coordinate is written as 0, which puts the right corners on top of the left ones: that
  // is why 0 -3000000000.0 l appears twice in a row.
  page.AddRect(0, 0, std::nanf(""), -3e9f);
  // NaN is no rectangle corner: the points are written one by one.
  EXPECT_EQ(page.Generate(),
            "0 0 3000000000.0 10 re\nf\n"
            "0 0 m\n0 -3000000000.0 l\n0 -3000000000.0 l\n0 0 l\n0 0 l h\nf\n");
}

}  // namespace
