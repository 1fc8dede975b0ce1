/*
 * Checks the shared blocks of a page's graphic state (clip, stroke, colour, text, general, content
 * marks): a copy shares its block until one holder writes. GroupCases feeds one loop that runs the
 * same copy-and-write sequence over five groups. The ExtGState cases parse a dictionary, apply it
 * with FakeInterpreter as the context, and inspect the states and what the fake recorded. The clip
 * and mark tests compare counts, boxes and pointers, where an equal pointer means shared and a
 * different one means copied.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/color_space.h"
#include "pdf/page/ext_gstate.h"
#include "pdf/page/graphic_states.h"
#include "pdf/page/page.h"
#include "pdf/page/text_object.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/fake_font.h"

namespace {

using pdftest::Parse;

// One value of each group, written through the holder and read back.
struct GroupCase {
  const char* name;
  std::function<void(PdfGraphicStates&, float)> write;
  std::function<float(const PdfGraphicStates&)> read;  // the default for a null holder
  std::function<int(const PdfGraphicStates&)> ref_count;
  float default_value;
};

// Values travel as one float so that a single loop can drive unlike types. Four groups overwrite a
// field, but a clip write appends, so its read returns the number of paths and not the last value
// written.
std::vector<GroupCase> GroupCases() {
  return {
      {"clip path",
       [](PdfGraphicStates& s, float v) {
         PathRef path;
         path.GetModify()->AppendRect(0, 0, v, v);
         s.clip_path.AppendPath(path, kClipNonZero, false);
       },
       [](const PdfGraphicStates& s) {
         const PdfClipPath* clip = s.clip_path.GetObject();
         return clip ? static_cast<float>(clip->CountPaths()) : 0.0f;
       },
       [](const PdfGraphicStates& s) { return s.clip_path.RefCount(); }, 0},
      {"graph state",
       [](PdfGraphicStates& s, float v) { s.graph_state.GetModify()->line_width = v; },
       [](const PdfGraphicStates& s) {
         return s.graph_state.IsNull() ? 1.0f : s.graph_state.GetObject()->line_width;
       },
       [](const PdfGraphicStates& s) { return s.graph_state.RefCount(); }, 1},
      {"colour state",
       [](PdfGraphicStates& s, float v) {
         // Dividing by ten keeps 3, 5 and 7 inside the 0 to 1 range of a gray level; 3 is stored
         // as 0.3 and the reader multiplies it back.
         const float gray = v / 10;
         s.color_state.SetFillColor(nullptr, &gray, 1);
       },
       [](const PdfGraphicStates& s) {
         const PdfColorState* color = s.color_state.GetObject();
         return color && color->fill_color.GetValues() ? color->fill_color.GetValues()[0] * 10
                                                       : 0.0f;
       },
       [](const PdfGraphicStates& s) { return s.color_state.RefCount(); }, 0},
      {"text state", [](PdfGraphicStates& s, float v) { s.text_state.GetModify()->font_size = v; },
       [](const PdfGraphicStates& s) {
         return s.text_state.IsNull() ? 1.0f : s.text_state.GetObject()->font_size;
       },
       [](const PdfGraphicStates& s) { return s.text_state.RefCount(); }, 1},
      {"general state",
       [](PdfGraphicStates& s, float v) { s.general_state.GetModify()->flatness = v; },
       [](const PdfGraphicStates& s) {
         return s.general_state.IsNull() ? 1.0f : s.general_state.GetObject()->flatness;
       },
       [](const PdfGraphicStates& s) { return s.general_state.RefCount(); }, 1},
  };
}

// The copy raises the count to 2. The write through second must then give it a block of its own,
// so first still reads 3 while second reads 5 and both counts are 1.
TEST(PageState, WritingASharedBlockLeavesTheOtherHolderAlone) {
  pagetest::PageModules modules;
  for (const GroupCase& c : GroupCases()) {
    SCOPED_TRACE(c.name);
    PdfGraphicStates first;
    EXPECT_EQ(c.read(first), c.default_value);
    c.write(first, 3);
    PdfGraphicStates second;
    second.Copy(first);
    EXPECT_EQ(c.ref_count(first), 2);

    c.write(second, 5);
    // The clip counts paths: first keeps its 1, and second has the copied one plus its own, 2.
    // Wrapping the literal in std::string compares characters; two const char pointers would
    // compare addresses.
    EXPECT_EQ(c.read(first), c.name == std::string("clip path") ? 1 : 3);
    EXPECT_EQ(c.read(second), c.name == std::string("clip path") ? 2 : 5);
    EXPECT_EQ(c.ref_count(first), 1);
    EXPECT_EQ(c.ref_count(second), 1);

    // A private block is written in place.
    c.write(second, 7);
    EXPECT_EQ(c.ref_count(second), 1);
  }
}

TEST(PageState, ColorStateDefaultsAndShortValueLists) {
  pagetest::PageModules modules;
  ColorStateRef color;
  const float rgb[3] = {1, 0, 0};
  // The first colour of an empty block falls back to DeviceGray; too few
  // values for DeviceRGB change nothing.
  color.SetFillColor(nullptr, rgb, 1);
  EXPECT_EQ(color.GetObject()->fill_color.GetColorSpace()->GetFamily(), kFamilyDeviceGray);
  EXPECT_EQ(color.GetObject()->fill_rgb, 0xFFFFFF);
  color.SetStrokeColor(ColorSpaceByName("DeviceRGB"), rgb, 2);
  EXPECT_EQ(color.GetObject()->stroke_color.GetValues()[0], 0);
  EXPECT_EQ(color.GetObject()->stroke_rgb, 0);
  // Full red comes out as 0xFF, so red is the low byte. As DeviceGray the leading 1 would give
  // 0xFFFFFF, as it did for the fill, so the result also shows the values being read as DeviceRGB.
  color.SetStrokeColorValues(rgb, 3);
  EXPECT_EQ(color.GetObject()->stroke_rgb, 0xFF);

  PdfColorState full;
  full.SetDefault();
  EXPECT_EQ(full.fill_color.GetColorSpace(), ColorSpaceByName("DeviceGray"));
  EXPECT_EQ(full.fill_color.GetValues()[0], 0);
}

// Answers ApplyExtGState with fixed objects and records the font dictionary it was asked for. The
// test makes a new one for each case, so neither the page's blending flag nor asked_font carries
// over.
class FakeInterpreter : public ExtGStateContext {
 public:
  Matrix GetCurrentMatrix() override { return matrix; }
  PdfPageObjectHolder* GetTargetHolder() override { return &page; }
  PdfFont* LoadFont(const PdfDictionary* dict) override {
    asked_font = dict;
    return &font;
  }

  Matrix matrix{2, 0, 0, 2, 10, 20};
  PdfPage page;
  kqtest::FakeFont font;
  // Stays null unless LoadFont is called, which is how a case proves that a malformed /Font never
  // got that far.
  const PdfDictionary* asked_font = nullptr;
};

struct ExtGStateCase {
  const char* dict;
  std::function<void(const PdfGraphicStates&, const FakeInterpreter&)> check;
};

const PdfGeneralState& General(const PdfGraphicStates& s) { return *s.general_state.GetObject(); }

TEST(PageState, ApplyExtGStateEntries) {
  pagetest::PageModules modules;
  const ExtGStateCase cases[] = {
      {"<< /OP true >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         // /OP alone sets the fill flag as well; the next case shows that an /op of its own
         // overrides that.
         EXPECT_EQ(General(s).stroke_overprint, 1);
         EXPECT_EQ(General(s).fill_overprint, 1);
       }},
      {"<< /op false /OP true >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         EXPECT_EQ(General(s).stroke_overprint, 1);
         EXPECT_EQ(General(s).fill_overprint, 0);
       }},
      {"<< /TR2 /Default /TR << /FunctionType 2 >> >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         // /Default is stored as no transfer function at all, and the /TR function is not used in
         // its place.
         EXPECT_EQ(General(s).transfer, nullptr);
       }},
      {"<< /TR2 << /FunctionType 2 >> /TR /Identity >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         ASSERT_NE(General(s).transfer, nullptr);
         EXPECT_EQ(pdftest::Text(General(s).transfer), "<</FunctionType 2>>");
       }},
      {"<< /BG2 /Default /BG << /A 1 >> /UCR << /B 2 >> /UCR2 [1] >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         EXPECT_EQ(pdftest::Text(General(s).black_generation), "/Default");
         EXPECT_EQ(pdftest::Text(General(s).undercolor_removal), "[ 1]");
       }},
      {"<< /CA 1.5 /ca -1 >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         EXPECT_EQ(General(s).stroke_alpha, 1.0f);
         EXPECT_EQ(General(s).fill_alpha, 0.0f);
       }},
      {"<< /CA /Half /ca 0.25 >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         // A name where a number belongs reads as 0, so the entry still takes effect and makes
         // strokes fully transparent.
         EXPECT_EQ(General(s).stroke_alpha, 0.0f);
         EXPECT_EQ(General(s).fill_alpha, 0.25f);
       }},
      {"<< /BM [/Multiply /Screen] >>",
       [](const PdfGraphicStates& s, const FakeInterpreter& fake) {
         // From an array the first name is taken. Multiply leaves the page's blending flag unset,
         // while Screen in the next case sets it.
         EXPECT_STREQ(General(s).blend_mode, "Multiply");
         EXPECT_EQ(General(s).blend_type, kBlendMultiply);
         EXPECT_FALSE(fake.page.UsesBlending());
       }},
      {"<< /BM /Screen >>",
       [](const PdfGraphicStates& s, const FakeInterpreter& fake) {
         EXPECT_EQ(General(s).blend_type, kBlendScreen);
         EXPECT_TRUE(fake.page.UsesBlending());
       }},
      {"<< /SMask << /S /Luminosity >> >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         ASSERT_NE(General(s).soft_mask, nullptr);
         // The mask keeps the matrix that was current when the dictionary was applied; the fake's
         // 2 and 20 tell it from an identity matrix.
         EXPECT_EQ(General(s).soft_mask_matrix.a, 2);
         EXPECT_EQ(General(s).soft_mask_matrix.f, 20);
       }},
      {"<< /SMask /None >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         EXPECT_EQ(General(s).soft_mask, nullptr);
       }},
      {"<< /D 3 /Font 4 /LW /Thick >>",
       [](const PdfGraphicStates& s, const FakeInterpreter& fake) {
         // A number for /D and /Font and a name for /LW are skipped before any block is allocated,
         // so the holders stay null and no font is requested.
         EXPECT_TRUE(s.graph_state.IsNull());
         EXPECT_TRUE(s.text_state.IsNull());
         EXPECT_EQ(fake.asked_font, nullptr);
       }},
      {"<< /D [3 1] >>", [](const PdfGraphicStates& s,
                            const FakeInterpreter&) { EXPECT_TRUE(s.graph_state.IsNull()); }},
      {"<< /D [[4 2] 1] /LW 2.5 /LC 1 /LJ 2 /ML 4 >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         const StrokeState& stroke = *s.graph_state.GetObject();
         // /D holds the dash array and then the phase. The count is asserted first because the
         // lines after it index the array.
         ASSERT_EQ(stroke.dash_count, 2);
         EXPECT_EQ(stroke.dash_array[0], 4);
         EXPECT_EQ(stroke.dash_array[1], 2);
         EXPECT_EQ(stroke.dash_phase, 1);
         EXPECT_EQ(stroke.line_width, 2.5f);
         EXPECT_EQ(stroke.line_cap, 1);
         EXPECT_EQ(stroke.line_join, 2);
         EXPECT_EQ(stroke.miter_limit, 4);
       }},
      {"<< /Font [<< /Type /Font /BaseFont /F >> 12] >>",
       [](const PdfGraphicStates& s, const FakeInterpreter& fake) {
         ASSERT_NE(fake.asked_font, nullptr);
         EXPECT_EQ(fake.asked_font->GetString("BaseFont"), "F");
         EXPECT_EQ(s.text_state.GetObject()->font, &fake.font);
         EXPECT_EQ(s.text_state.GetObject()->font_size, 12);
       }},
      {"<< /RI /Perceptual /FL 3 /SM 0.5 /SA true /AIS true /TK false /OPM 1 /HT /Default >>",
       [](const PdfGraphicStates& s, const FakeInterpreter&) {
         EXPECT_EQ(General(s).rendering_intent, 3);
         EXPECT_EQ(General(s).flatness, 3);
         EXPECT_EQ(General(s).smoothness, 0.5f);
         EXPECT_EQ(General(s).stroke_adjust, 1);
         EXPECT_EQ(General(s).alpha_is_shape, 1);
         EXPECT_EQ(General(s).text_knockout, 0);
         EXPECT_EQ(General(s).overprint_mode, 1);
         EXPECT_NE(General(s).halftone, nullptr);
       }},
  };
  for (const ExtGStateCase& c : cases) {
    SCOPED_TRACE(c.dict);
    // Kept alive until check has run, since asked_font is a bare pointer to a dictionary that the
    // fake does not own.
    pdftest::ObjectPtr dict = Parse(c.dict);
    FakeInterpreter fake;
    PdfGraphicStates states;
    ApplyExtGState(states, dict->AsDictionary(), &fake);
    c.check(states, fake);
  }
}

// The callback is a plain function without a context argument, so its results go into globals.
// They outlive a test, which is why the counter is reset before use.
int g_unsupported_calls = 0;
int g_unsupported_code = 0;
std::string g_unsupported_text;

void CountUnsupported(int code, const char* text) {
  ++g_unsupported_calls;
  g_unsupported_code = code;
  g_unsupported_text = text;
}

TEST(PageState, BlendModeNames) {
  // The last three are not blend mode names but are still typed without a report: ColorDodgy as
  // ColorDodge (6), Colorize as Color (23), and ColorBurnt as 6, not the 7 of ColorBurn.
  const std::pair<const char*, int32_t> names[] = {
      {"Normal", 0},    {"Compatible", 0},  {"Multiply", 1},   {"Screen", 2},    {"Overlay", 3},
      {"Darken", 4},    {"Lighten", 5},     {"ColorDodge", 6}, {"ColorBurn", 7}, {"HardLight", 8},
      {"SoftLight", 9}, {"Difference", 10}, {"Exclusion", 11}, {"Hue", 21},      {"Saturation", 22},
      {"Color", 23},    {"Luminosity", 24}, {"ColorDodgy", 6}, {"Colorize", 23}, {"ColorBurnt", 6},
  };
  pagetest::PageModules modules;
  ModuleManager::Get()->SetUnsupportedFeatureCallback(CountUnsupported);
  g_unsupported_calls = 0;
  for (const auto& [name, type] : names) {
    SCOPED_TRACE(name);
    PdfGeneralState state;
    state.SetBlendMode(name);
    EXPECT_EQ(state.blend_type, type);
    EXPECT_STREQ(state.blend_mode, name);
  }
  EXPECT_EQ(g_unsupported_calls, 0);

  PdfGeneralState state;
  // An unknown name falls back to Normal and is reported once, yet the name itself is stored, as
  // the check after the next call shows.
  state.SetBlendMode("Dissolve");
  EXPECT_EQ(state.blend_type, kBlendNormal);
  EXPECT_EQ(g_unsupported_calls, 1);
  EXPECT_EQ(g_unsupported_code, 2);
  EXPECT_EQ(g_unsupported_text, "Unsupported Blend Type");

  // A name of 16 bytes or more is not stored, but still typed.
  state.SetBlendMode("MultiplyMultiplyX");
  // Seventeen characters do not fit, so the previous name stays while the type moves on; the two
  // fields can disagree.
  EXPECT_STREQ(state.blend_mode, "Dissolve");
  EXPECT_EQ(state.blend_type, kBlendMultiply);
}

// Takes left, bottom, right, top, whereas the FloatRect in TextWithBox takes left, right, bottom,
// top.
PathRef RectPath(float left, float bottom, float right, float top) {
  PathRef path;
  path.GetModify()->AppendRect(left, bottom, right, top);
  return path;
}

// A right triangle with its corner at (x, y), so its bounding box runs to x + size and y + size.
PathRef Triangle(float x, float y, float size) {
  PathRef path;
  PointPath* points = path.GetModify();
  points->AddPointCount(3);
  points->GetPoints()[0] = {x, y, kPointMoveTo};
  points->GetPoints()[1] = {x + size, y, kPointLineTo};
  points->GetPoints()[2] = {x, y + size, kPointLineTo | kPointClose};
  return path;
}

// The first path covers 0 to 100. A triangle from 10 to 30 lies inside it and, with merge on,
// replaces it; one from 90 to 110 crosses the edge, so both paths have to stay.
TEST(PageState, ClipMergingKeepsOnlyTheInnerPath) {
  struct Case {
    const char* name;
    PathRef second;
    bool merge;
    int expected_paths;
  };
  const Case cases[] = {
      {"inside, merged", Triangle(10, 10, 20), true, 1},
      {"inside, not merged", Triangle(10, 10, 20), false, 2},
      {"reaching out, merged", Triangle(90, 90, 20), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipPathRef clip;
    clip.AppendPath(RectPath(0, 0, 100, 100), kClipNonZero, false);
    clip.AppendPath(c.second, kClipEvenOdd, c.merge);
    ASSERT_EQ(clip.GetObject()->CountPaths(), c.expected_paths);
    EXPECT_TRUE(clip.GetObject()->GetPath(c.expected_paths - 1) == c.second);
    EXPECT_EQ(clip.GetObject()->GetFillType(c.expected_paths - 1), kClipEvenOdd);
  }
}

// Copies of one clip grow, merge and move apart, each keeping its own paths.
TEST(PageState, CopiedClipsKeepTheirOwnPaths) {
  const PathRef outer = RectPath(0, 0, 100, 100);
  const PathRef middle = RectPath(10, 10, 90, 90);
  ClipPathRef state;
  state.AppendPath(outer, kClipNonZero, false);
  const ClipPathRef object = state;
  state.AppendPath(middle, kClipEvenOdd, false);
  ClipPathRef merged = state;
  ClipPathRef moved = object;
  // The triangle spans 20 to 30, inside middle, and takes its place: left edges 0 and 20.
  merged.AppendPath(Triangle(20, 20, 10), kClipNonZero, true);
  // The triangle spans 0 to 200 and sticks out of outer, so merging keeps both; the shift by 5
  // then moves both left edges from 0 to 5.
  moved.AppendPath(Triangle(0, 0, 200), kClipNonZero, true);
  Matrix shift;
  shift.e = 5;
  moved.Transform(shift);

  auto paths = [](const ClipPathRef& clip) {
    std::vector<FloatRect> boxes;
    for (int i = 0; i < clip.GetObject()->CountPaths(); ++i) {
      boxes.push_back(clip.GetObject()->GetPath(i).GetObject()->GetBoundingBox());
    }
    return boxes;
  };
  auto lefts = [&](const ClipPathRef& clip) {
    std::vector<float> values;
    for (const FloatRect& box : paths(clip)) values.push_back(box.left);
    return values;
  };
  EXPECT_EQ(lefts(object), std::vector<float>({0}));
  EXPECT_EQ(lefts(state), std::vector<float>({0, 10}));
  EXPECT_EQ(lefts(merged), std::vector<float>({0, 20}));
  EXPECT_EQ(lefts(moved), std::vector<float>({5, 5}));
  EXPECT_EQ(state.GetObject()->GetFillType(1), kClipEvenOdd);
  EXPECT_EQ(merged.GetObject()->GetFillType(1), kClipNonZero);
}

// Allocated with new; the callers pass it to AppendTexts and do not delete it themselves.
PdfTextObject* TextWithBox(float left, float right, float bottom, float top) {
  auto* text = new PdfTextObject();
  text->SetBoxRect(FloatRect(left, right, bottom, top));
  return text;
}

TEST(PageState, ClipBoxIntersectsPathsAndTextGroups) {
  ClipPathRef clip;
  EXPECT_EQ(clip.GetModify()->GetBoundingBox().right, 0);

  clip.AppendPath(RectPath(0, 0, 100, 100), kClipNonZero, false);
  clip.AppendPath(RectPath(50, 20, 150, 80), kClipNonZero, false);
  FloatRect box = clip.GetObject()->GetBoundingBox();
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 20);
  EXPECT_EQ(box.top, 80);

  // One group of two texts united (each as its covering integer box), cut
  // against the paths.
  PdfTextObject* texts[] = {TextWithBox(40.5f, 60, 30, 40), TextWithBox(70, 90, 50, 99.2f)};
  clip.AppendTexts(texts, 2);
  // The texts cover 40 to 60 by 30 to 40 and 70 to 90 by 50 to 100, united 40 to 90 by 30 to 100.
  // Cutting that by the paths' 50 to 100 by 20 to 80 gives 50 to 90 by 30 to 80.
  box = clip.GetObject()->GetBoundingBox();
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(box.right, 90);
  EXPECT_EQ(box.bottom, 30);
  EXPECT_EQ(box.top, 80);

  // Texts alone make the box; the clone of a clip clones its texts.
  ClipPathRef texts_only;
  PdfTextObject* lone[] = {TextWithBox(40.5f, 60, 30, 40)};
  texts_only.AppendTexts(lone, 1);
  ClipPathRef shared = texts_only;
  // Moving the copy must not move the original's texts: texts_only still starts at 40, the floor
  // of 40.5.
  shared.Transform(Matrix(1, 0, 0, 1, 100, 0));
  EXPECT_EQ(texts_only.GetObject()->GetBoundingBox().left, 40);
  EXPECT_NE(shared.GetObject()->GetText(0), lone[0]);
  // A null entry closes the group, so one text takes up two entries.
  EXPECT_EQ(shared.GetObject()->GetText(1), nullptr);
}

// Clips copied from one another share their texts while one grows on; the
// one that does not end them copies before it changes.
TEST(PageState, ClipTextsAreSharedUntilAnOlderClipChanges) {
  ClipPathRef state;
  PdfTextObject* first[] = {TextWithBox(0, 10, 0, 10)};
  state.AppendTexts(first, 1);
  const ClipPathRef kept = state;
  PdfTextObject* second[] = {TextWithBox(20, 30, 0, 10)};
  state.AppendTexts(second, 1);
  // kept ends after the first group while state has already added a second, so branch cannot
  // append in place and gets copies of the texts.
  ClipPathRef branch = kept;
  PdfTextObject* third[] = {TextWithBox(40, 50, 0, 10)};
  branch.AppendTexts(third, 1);

  // Entries include the null that ends a group: one text makes 2, two groups make 4, and the
  // second group starts at index 2.
  EXPECT_EQ(kept.GetObject()->CountTexts(), 2);
  EXPECT_EQ(state.GetObject()->CountTexts(), 4);
  EXPECT_EQ(branch.GetObject()->CountTexts(), 4);
  EXPECT_EQ(state.GetObject()->GetText(0), kept.GetObject()->GetText(0)) << "shared";
  EXPECT_NE(branch.GetObject()->GetText(0), kept.GetObject()->GetText(0)) << "copied";
  EXPECT_EQ(state.GetObject()->GetText(2), second[0]);
  EXPECT_EQ(branch.GetObject()->GetText(2), third[0]);
  EXPECT_TRUE(state.GetObject()->GetText(2)->states.clip_path.IsNull());
}

// The kind follows from the arguments: no dictionary gives a bare tag, a dictionary passed with
// false is referenced, with true it is copied, and a direct one with /MCID is reduced to its
// number.
TEST(PageState, ContentMarkKinds) {
  pdftest::ObjectPtr properties = Parse("<< /Title (x) >>");
  pdftest::ObjectPtr mcid = Parse("<< /MCID 7 >>");
  ContentMarkRef marks;
  marks.AddMark("Artifact", nullptr, false);
  marks.AddMark("Span", properties->AsDictionary(), false);
  marks.AddMark("Span", properties->AsDictionary(), true);
  marks.AddMark("P", mcid->AsDictionary(), true);
  ContentMarkRef shared = marks;
  shared.RemoveLastMark();

  ASSERT_EQ(marks.CountItems(), 4);
  EXPECT_EQ(shared.CountItems(), 3);
  const auto& items = marks.GetObject()->items;
  EXPECT_EQ(items[0].GetKind(), kMarkTagOnly);
  EXPECT_EQ(items[0].GetTag(), "Artifact");
  EXPECT_EQ(items[1].GetKind(), kMarkPropertyList);
  // Same pointer, so properties has to outlive the mark.
  EXPECT_EQ(items[1].GetDict(), properties.get());
  EXPECT_EQ(items[2].GetKind(), kMarkDirectDict);
  EXPECT_NE(items[2].GetDict(), properties.get());
  EXPECT_EQ(pdftest::Text(items[2].GetDict()), "<</Title(x)>>");
  EXPECT_EQ(items[3].GetKind(), kMarkMcid);
  EXPECT_EQ(items[3].GetMcid(), 7);
  // The copy made for the private array owns its own dictionary.
  EXPECT_NE(shared.GetObject()->items[2].GetDict(), items[2].GetDict());
}

}  // namespace
