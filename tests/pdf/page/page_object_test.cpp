/*
 * Builds page objects of each kind by hand and checks their boxes, what their clones share, and
 * how a matrix moves them. The helpers create an object, fill in its geometry and state, and then
 * have its box computed, since the box is stored and does not follow later changes by itself. Text
 * comes from a fixture with a fake font whose widths are simple numbers, so positions can be
 * worked out on paper. State blocks are shared between an object and its clone until one side asks
 * for a writable copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/path_object.h"
#include "pdf/page/shading_object.h"
#include "pdf/page/text_object.h"
#include "tests/support/fake_font.h"

namespace {

struct DeleteObject {
  void operator()(PdfPageObject* object) const { delete object; }
};
using ObjectPtr = std::unique_ptr<PdfPageObject, DeleteObject>;

// The cast is unchecked, so Object has to match the kind that was passed to Create. The pointer is
// borrowed and ownership stays with the ObjectPtr.
template <typename Object>
Object* As(const ObjectPtr& object) {
  return static_cast<Object*>(object.get());
}

// FloatRect takes its values as left, right, bottom, top, and the arguments here follow that
// order. IntRect differs: the glyph boxes below are given as left, top, right, bottom.
void ExpectBox(const PdfPageObject& object, float left, float right, float bottom, float top) {
  const FloatRect box = object.GetBoxRect();
  EXPECT_FLOAT_EQ(box.left, left);
  EXPECT_FLOAT_EQ(box.right, right);
  EXPECT_FLOAT_EQ(box.bottom, bottom);
  EXPECT_FLOAT_EQ(box.top, top);
}

// A closed triangle (10, 20), (30, 20), (10, 50).
PathRef Triangle() {
  // GetModify supplies a writable path behind the empty reference, and the points must be added
  // before they can be indexed. Closing is a flag on the last point, not a fourth point.
  PathRef path;
  PointPath* points = path.GetModify();
  points->AddPointCount(3);
  points->GetPoints()[0] = {10, 20, kPointMoveTo};
  points->GetPoints()[1] = {30, 20, kPointLineTo};
  points->GetPoints()[2] = {10, 50, kPointLineTo | kPointClose};
  return path;
}

// The object is either stroked or filled, not both. The line width is stored for filled paths too,
// which lets a test show that it does not widen their box. CalcBoundingBox comes last because it
// reads the points, matrix and width set before it.
ObjectPtr PathObject(bool stroke, float line_width, const Matrix& matrix = Matrix()) {
  ObjectPtr object(PdfPageObject::Create(kPathObject));
  auto* path = As<PdfPathObject>(object);
  path->path = Triangle();
  path->fill_type = stroke ? kNoFill : kFillNonZero;
  path->stroke = stroke;
  path->matrix = matrix;
  path->states.graph_state.GetModify()->line_width = line_width;
  path->CalcBoundingBox();
  return object;
}

// No picture is attached: an image covers the unit square, so its matrix alone decides the box.
ObjectPtr ImageObject(const Matrix& matrix) {
  ObjectPtr object(PdfPageObject::Create(kImageObject));
  As<PdfImageObject>(object)->matrix = matrix;
  As<PdfImageObject>(object)->CalcBoundingBox();
  return object;
}

// A font of size 10 text: "A" is 600 wide with the box 0..600 x 0..700,
// the space 250 wide without a box.
struct TextFixture {
  // Glyph sizes are in thousandths of the font size. At size 10 an "A" therefore advances 6 and
  // reaches 7 high, and a space advances 2.5.
  TextFixture() {
    kqtest::FakeFont::Glyph a;
    a.width = 600;
    a.box = IntRect(0, 700, 600, 0);
    font.SetGlyph('A', a);
    kqtest::FakeFont::Glyph space;
    space.width = 250;
    font.SetGlyph(' ', space);
  }

  // Kernings hold one value for each gap between strings, so a single string needs none. A null
  // font selects the fixture's own. The spacing fields and the mode are read at this moment, so a
  // test sets them before it calls Text.
  ObjectPtr Text(const std::vector<std::string>& strings, const std::vector<float>& kernings,
                 float x = 0, float y = 0, PdfFont* with_font = nullptr) {
    ObjectPtr object(PdfPageObject::Create(kTextObject));
    auto* text = As<PdfTextObject>(object);
    PdfTextState* state = text->states.text_state.GetModify();
    state->font = with_font ? with_font : &font;
    state->font_size = 10;
    state->char_space = char_space;
    state->word_space = word_space;
    state->text_mode = text_mode;
    text->SetPosition(x, y);
    std::vector<ByteString> bytes;
    // The length is passed along because the two-byte strings contain zero bytes, at which a plain
    // C string would end.
    for (const std::string& s : strings) bytes.emplace_back(s.data(), static_cast<int>(s.size()));
    text->SetSegments(bytes.data(), kernings.data(), static_cast<int>(bytes.size()));
    return object;
  }

  kqtest::FakeFont font;
  float char_space = 0;
  float word_space = 0;
  int text_mode = 0;
};

TEST(PageObject, EdgeCases) {
  // Kinds 0 and 6 create nothing, so a caller with an unchecked kind has to test for null.
  EXPECT_EQ(PdfPageObject::Create(0), nullptr);
  EXPECT_EQ(PdfPageObject::Create(6), nullptr);

  struct Case {
    const char* name;
    std::function<ObjectPtr()> make;
    FloatRect box;  // left, right, bottom, top
  };
  // Each case makes its object inside the loop, so failures within the maker carry the case's
  // name. The first maps x by 2x + 100, taking 10..30 to 120..160, and ignores the width of 5. In
  // the second, a width of 0 still grows the box by 0.5 on each side, from 10..30 to 9.5..30.5.
  const Case cases[] = {
      {"filled path: the points' box mapped",
       [] { return PathObject(false, 5, Matrix(2, 0, 0, 1, 100, 0)); },
       FloatRect(120, 160, 20, 50)},
      {"stroked path of width 0: half a unit more", [] { return PathObject(true, 0); },
       FloatRect(9.5f, 30.5f, 19.5f, 50.5f)},
      {"path without graph state: stroked with width 1",
       [] {
         ObjectPtr object = PathObject(true, 1);
         const FloatRect with_width_1 = object->GetBoxRect();
         // Dropping the graph state does not touch the stored box, so it is computed again. The
         // result has to match the box with width 1, which is the width assumed when there is no
         // graph state.
         object->states.graph_state.Release();
         As<PdfPathObject>(object)->CalcBoundingBox();
         EXPECT_EQ(object->GetBoxRect().left, with_width_1.left);
         return object;
       },
       Triangle().GetObject()->GetStrokeBoundingBox(1, 10)},
      {"image: the unit square mapped", [] { return ImageObject(Matrix(100, 0, 0, 50, 10, 20)); },
       FloatRect(10, 110, 20, 70)},
      {"form without objects: the zero box mapped",
       [] {
         ObjectPtr object(PdfPageObject::Create(kFormObject));
         auto* form = As<PdfFormObject>(object);
         form->form = new PdfForm(nullptr, nullptr, nullptr);
         // The empty form has a box of zeros, and the matrix moves that to the point (7, 8), hence
         // the equal left and right and the equal bottom and top.
         form->matrix = Matrix(1, 0, 0, 1, 7, 8);
         form->CalcBoundingBox();
         return object;
       },
       FloatRect(7, 7, 8, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectPtr object = c.make();
    const FloatRect box = object->GetBoxRect();
    EXPECT_NEAR(box.left, c.box.left, 1e-4);
    EXPECT_NEAR(box.right, c.box.right, 1e-4);
    EXPECT_NEAR(box.bottom, c.box.bottom, 1e-4);
    EXPECT_NEAR(box.top, c.box.top, 1e-4);
  }
}

TEST(PageObject, ClonesShareStateBlocksAndCopyTheirValues) {
  TextFixture fixture;
  // The vector is filled by a lambda because an initializer list copies its elements and a
  // unique_ptr cannot be copied.
  const std::vector<ObjectPtr> sources = [&] {
    std::vector<ObjectPtr> objects;
    objects.push_back(fixture.Text({"A"}, {}, 3, 4));
    objects.push_back(PathObject(true, 2));
    objects.push_back(ImageObject(Matrix(10, 0, 0, 10, 1, 2)));
    objects.push_back(ObjectPtr(PdfPageObject::Create(kShadingObject)));
    return objects;
  }();
  for (const ObjectPtr& source : sources) {
    SCOPED_TRACE(source->GetKind());
    // Both blocks are brought into being first; otherwise the comparisons below could pass on two
    // null references.
    source->states.color_state.GetModify();
    source->states.general_state.GetModify();
    // The mark is added so that a count of 0 on the clone means something: content marks stay with
    // the source while the state blocks are carried over.
    source->content_marks.AddMark("Span", nullptr, false);
    ObjectPtr clone(PdfPageObject::Clone(source.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetKind(), source->GetKind());
    EXPECT_TRUE(clone->states.graph_state == source->states.graph_state);
    EXPECT_TRUE(clone->states.color_state == source->states.color_state);
    EXPECT_TRUE(clone->states.text_state == source->states.text_state);
    EXPECT_TRUE(clone->states.general_state == source->states.general_state);
    EXPECT_EQ(clone->content_marks.CountItems(), 0);
    const IntRect a = clone->GetBBox(nullptr), b = source->GetBBox(nullptr);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
  }
  // A text of one code keeps it in place, and so does its clone.
  PdfTextObject* single = static_cast<PdfTextObject*>(sources[0].get());
  EXPECT_EQ(single->CountItems(), 1);
  EXPECT_EQ(single->GetPositions(), nullptr);
  ObjectPtr clone(PdfPageObject::Clone(single));
  EXPECT_EQ(As<PdfTextObject>(clone)->GetCode(0), 'A');
  EXPECT_EQ(As<PdfTextObject>(clone)->GetPosX(), 3);

  // Copying between kinds changes nothing.
  ObjectPtr image = ImageObject(Matrix());
  image->CopyFrom(sources[1].get());
  // The path has a graph state, made when its line width was set, so a null one here shows that
  // CopyFrom took over none of the shared state either.
  EXPECT_TRUE(image->states.graph_state.IsNull());
}

// Strings and kernings are flattened into one list of codes, with a mark wherever a kerning
// stands. GetCharPositions writes a start and an end for each character and nothing for a mark.
// For "A", 500, "A" the first runs from 0 to 6, the kerning moves back 500 / 1000 * 10 = 5, and
// the second runs from 1 to 7.
TEST(PageObject, SegmentsAndCharPositions) {
  TextFixture fixture;
  kqtest::FakeFont two_byte(2);
  kqtest::FakeFont::Glyph wide;
  wide.width = 500;
  two_byte.SetDefaultGlyph(wide);
  struct Case {
    const char* name;
    std::vector<std::string> strings;
    std::vector<float> kernings;
    PdfFont* font;
    std::vector<uint32_t> codes;
    std::vector<float> char_positions;
  };
  const uint32_t kMark = PdfTextObject::kKerningMark;
  const Case cases[] = {
      {"kerning between strings", {"A", "A"}, {500}, nullptr, {'A', kMark, 'A'}, {0, 6, 1, 7}},
      {"one code in place", {"A"}, {}, nullptr, {'A'}, {0, 6}},
      {"a leading empty string drops its mark", {"", "A"}, {300}, nullptr, {'A'}, {0, 6}},
      {"a trailing empty string keeps the mark", {"A", ""}, {300}, nullptr, {'A', kMark}, {0, 6}},
      {"only empty strings", {"", ""}, {300}, nullptr, {}, {}},
      {"no strings", {}, {}, nullptr, {}, {}},
      // The font counts one code per string, then reads two: filling stops
      // at the three entries counted.
      {"a font whose count and reading disagree",
       {std::string("\0A\0", 3), std::string("\0A\0", 3)},
       {0},
       &two_byte,
       {'A', 0, kMark},
       {0, 5, 5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectPtr object = fixture.Text(c.strings, c.kernings, 0, 0, c.font);
    const auto* text = As<PdfTextObject>(object);
    // The count has to match before the codes are read, as the loop below indexes by the expected
    // number.
    ASSERT_EQ(text->CountItems(), static_cast<int>(c.codes.size()));
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(text->GetCode(i), c.codes[i]) << i;
    // The buffer is longer than needed and filled with -1, so the entry just past the expected
    // positions reveals a write too many. It also keeps the pointer valid when no positions are
    // expected.
    std::vector<float> positions(c.char_positions.size() + 2, -1);
    text->GetCharPositions(positions.data());
    for (size_t i = 0; i < c.char_positions.size(); ++i) {
      EXPECT_FLOAT_EQ(positions[i], c.char_positions[i]) << i;
    }
    EXPECT_EQ(positions[c.char_positions.size()], -1);
  }
}

TEST(PageObject, TextBoxes) {
  // This font writes downwards with glyphs 1000 wide, reaching from -120 to 880. The boxes
  // expected of it put the origin at the middle of the glyph's top edge, so one glyph at size 10
  // covers x -5..5 and y -10..0.
  kqtest::FakeFont vertical(2, true);
  vertical.SetVertical(true);
  kqtest::FakeFont::Glyph cjk;
  cjk.width = 1000;
  cjk.box = IntRect(0, 880, 1000, -120);
  vertical.SetDefaultGlyph(cjk);

  struct Case {
    const char* name;
    std::vector<std::string> strings;
    float char_space, word_space;
    int text_mode;
    bool vertical;
    FloatRect box;  // at the origin, in text space
    float advance_x, advance_y;
  };
  // With character space 1 and word space 2, "A A" goes 6 + 1 = 7, then 2.5 + 1 + 2 to 12.5, and
  // the last A ends at 18.5. The advance still adds the final character space and reaches 19.5. In
  // the stroking mode a line width of 1 adds 0.5 on each side.
  const Case cases[] = {
      {"two letters", {"AA"}, 0, 0, 0, false, FloatRect(0, 12, 0, 7), 12, 0},
      {"spacing of characters and words",
       {"A A"},
       1,
       2,
       0,
       false,
       FloatRect(0, 18.5f, 0, 7),
       19.5f,
       0},
      {"a stroking render mode grows by half the line width",
       {"A"},
       0,
       0,
       1,
       false,
       FloatRect(-0.5f, 6.5f, -0.5f, 7.5f),
       6,
       0},
      {"kerning marks alone", {"", ""}, 0, 0, 0, false, FloatRect(), 0, 0},
      {"vertical writing",
       {std::string("\0\x41\0\x42", 4)},
       0,
       0,
       0,
       true,
       FloatRect(-5, 5, -20, 0),
       0,
       -20},
      // Composite code 32 is two bytes here: no word spacing.
      {"vertical with a two-byte space",
       {std::string("\0 ", 2)},
       0,
       3,
       0,
       true,
       FloatRect(-5, 5, -10, 0),
       0,
       -10},
  };
  // The far origin catches a box search whose starting limits are too small for real coordinates.
  // The advance must be the same at both origins, since it is measured from the text's own start.
  for (const float origin_x : {1.0f, 50000.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(origin_x));
      TextFixture fixture;
      fixture.char_space = c.char_space;
      fixture.word_space = c.word_space;
      fixture.text_mode = c.text_mode;
      ObjectPtr object =
          fixture.Text(c.strings, {0}, origin_x, 0, c.vertical ? &vertical : nullptr);
      auto* text = As<PdfTextObject>(object);
      const bool empty = text->CountItems() == 0;
      // A text without items has a box of zeros that does not move with its position.
      const float shift = empty ? 0 : origin_x;
      ExpectBox(*text, c.box.left + shift, c.box.right + shift, c.box.bottom, c.box.top);
      // Starting at -1 makes an expected advance of 0 prove that the value was written.
      float advance_x = -1, advance_y = -1;
      text->CalcPositionData(&advance_x, &advance_y, 1.0f);
      EXPECT_FLOAT_EQ(advance_x, c.advance_x);
      EXPECT_FLOAT_EQ(advance_y, c.advance_y);
    }
  }
  // Word spacing applies to a composite code 32 that is read as one byte.
  vertical.SetSpaceIsOneByte(true);
  TextFixture fixture;
  fixture.word_space = 3;
  ObjectPtr object = fixture.Text({std::string("\0 ", 2)}, {}, 0, 0, &vertical);
  float advance_x = 0, advance_y = 0;
  As<PdfTextObject>(object)->CalcPositionData(&advance_x, &advance_y, 1.0f);
  // The glyph moves down by 10 and the word space adds 3 to that, giving -10 + 3 = -7. The same
  // bytes gave -10 in the table, where the space counted as two bytes.
  EXPECT_FLOAT_EQ(advance_y, -7);
}

// The matrix takes x to 2x + 5 and y to 2y + 5. What differs by kind is where the change is kept:
// a text moves its position and text matrix, a path its points, and an image or shading its
// matrix, while a form passes through to the box of its contents.
TEST(PageObject, TransformPerKind) {
  const Matrix by(2, 0, 0, 2, 5, 5);

  TextFixture fixture;
  ObjectPtr text = fixture.Text({"A"}, {}, 10, 20);
  // The clone is made before the transform, so that both objects share one text state at the
  // moment it is changed.
  ObjectPtr text_clone(PdfPageObject::Clone(text.get()));
  text->Transform(by);
  EXPECT_FLOAT_EQ(As<PdfTextObject>(text)->GetPosX(), 25);
  EXPECT_FLOAT_EQ(As<PdfTextObject>(text)->GetPosY(), 45);
  EXPECT_EQ(As<PdfTextObject>(text)->GetTextMatrix().a, 2);
  ExpectBox(*text, 25, 37, 45, 59);
  // The clone's text state was shared and stays as it was.
  EXPECT_EQ(As<PdfTextObject>(text_clone)->GetTextMatrix().a, 1);
  ExpectBox(*text_clone, 10, 16, 20, 27);

  ObjectPtr path = PathObject(false, 1);
  ObjectPtr path_clone(PdfPageObject::Clone(path.get()));
  path->Transform(by);
  // The points 10..30 by 20..50 land on 25..65 by 45..105. The path's own matrix keeps its scale
  // of 1, so the change went into the points.
  ExpectBox(*path, 25, 65, 45, 105);
  EXPECT_EQ(As<PdfPathObject>(path)->matrix.a, 1);
  ExpectBox(*path_clone, 10, 30, 20, 50);
  // An identity transform makes the clone work out its box again. If it still shared its points
  // with the moved path, the box would change here.
  path_clone->Transform(Matrix());
  ExpectBox(*path_clone, 10, 30, 20, 50);

  ObjectPtr image = ImageObject(Matrix(100, 0, 0, 50, 10, 20));
  image->Transform(by);
  ExpectBox(*image, 25, 225, 45, 145);

  ObjectPtr shading(PdfPageObject::Create(kShadingObject));
  // A shading has no outline of its own, so its box is set by hand and 0..10 maps to 5..25. Once a
  // clip path is present the box follows the clip instead: x 1..3 becomes 7..11 and y 2..4 becomes
  // 9..13. Two transforms leave a matrix scale of 2 * 2 = 4.
  shading->SetBoxRect(FloatRect(0, 10, 0, 10));
  shading->Transform(by);
  ExpectBox(*shading, 5, 25, 5, 25);
  PathRef clip_rect;
  clip_rect.GetModify()->AppendRect(1, 2, 3, 4);
  shading->states.clip_path.AppendPath(clip_rect, kClipNonZero, false);
  shading->Transform(by);
  ExpectBox(*shading, 7, 11, 9, 13);
  EXPECT_EQ(As<PdfShadingObject>(shading)->matrix.a, 4);
  // The clip's path was shared with `clip_rect` and was copied to be mapped.
  EXPECT_EQ(clip_rect.GetObject()->GetBoundingBox().left, 1);

  ObjectPtr form(PdfPageObject::Create(kFormObject));
  auto* form_object = As<PdfFormObject>(form);
  form_object->form = new PdfForm(nullptr, nullptr, nullptr);
  // The list takes over each released image. The two squares together span 0..30 by 0..40, which
  // the matrix turns into 5..65 by 5..85.
  form_object->form->InsertObject(nullptr, ImageObject(Matrix(10, 0, 0, 10, 0, 0)).release());
  form_object->form->InsertObject(form_object->form->GetObjectList().GetHeadPosition(),
                                  ImageObject(Matrix(10, 0, 0, 10, 20, 30)).release());
  form->Transform(by);
  ExpectBox(*form, 5, 65, 5, 85);
  // Cloning a form goes deep: the clone gets its own form and its own objects, unlike the state
  // blocks that other clones share.
  ObjectPtr form_clone(PdfPageObject::Clone(form.get()));
  auto* cloned = As<PdfFormObject>(form_clone);
  ASSERT_NE(cloned->form, nullptr);
  EXPECT_NE(cloned->form, form_object->form);
  ASSERT_EQ(cloned->form->GetObjectList().GetCount(), 2);
  EXPECT_NE(cloned->form->GetObjectList().GetHeadPosition()->data,
            form_object->form->GetObjectList().GetHeadPosition()->data);
  ExpectBox(*form_clone, 5, 65, 5, 85);
}

}  // namespace
