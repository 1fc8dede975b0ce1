// Type 3 fonts: glyph procedures run by the content interpreter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/form.h"
#include "pdf/page/page_object.h"
#include "pdf/page/text_state.h"
#include "pdf/page/text_object.h"
#include "pdf/page/type3_font.h"
#include "tests/pdf/page/font_test_support.h"
#include "tests/support/work_measure.h"

namespace {

using fonttest::FileObject;
using fonttest::FontFile;

// A Type 3 font (object 10) over glyph procedures named a, b, c ... for
// codes 'a', 'b', 'c' ..., each with its content; `extra` joins the
// dictionary.
std::vector<FileObject> Type3Objects(const std::vector<std::string>& procedures,
                                     const std::string& extra = "") {
  std::string procs = "<<";
  std::string names;
  std::vector<FileObject> objects;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const char letter = static_cast<char>('a' + i);
    const uint32_t objnum = 20 + static_cast<uint32_t>(i);
    procs += std::string(" /") + letter + " " + std::to_string(objnum) + " 0 R";
    names += std::string(" /") + letter;
    objects.push_back({objnum, "", procedures[i], true});
  }
  objects.push_back({10, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0]"
                         " /FontBBox [0 0 0 0] /CharProcs " + procs + " >>"
                         " /Encoding << /Differences [97" + names + "] >> " + extra + " >>"});
  return objects;
}

const PdfTextObject* FirstText(const PdfForm* form) {
  for (PtrList::Node* node = form->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const auto* object = static_cast<const PdfPageObject*>(node->data);
    if (object->GetKind() == kTextObject) return static_cast<const PdfTextObject*>(object);
  }
  return nullptr;
}

PdfFont* FontOf(const PdfTextObject* text) {
  return text->states.text_state.GetObject()->font;
}

TEST(Type3Font, WidthsAndBoxesFromD0AndD1) {
  FontFile file(Type3Objects({"500 0 d0 0 0 400 300 re f", "600 0 10 -20 580 700 d1",
                              "0 0 d0"}),
                "BT /F1 10 Tf (abc) Tj ET", "<< /Font << /F1 10 0 R >> >>");
  ASSERT_TRUE(file.opened());
  auto* font = static_cast<PdfType3Font*>(file.Font(10));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetCharWidth('a'), 500);
  EXPECT_EQ(font->GetCharWidth('b'), 600);
  EXPECT_EQ(font->GetCharWidth('c'), 0);
  EXPECT_EQ(font->GetCharWidth('z'), 0);  // no procedure
  IntRect box;
  font->GetCharBBox('a', box, 0);  // d0: the drawn rectangle
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 400);
  EXPECT_EQ(box.top, 300);
  font->GetCharBBox('b', box, 0);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, -20);
  EXPECT_EQ(box.right, 580);
  EXPECT_EQ(box.top, 700);
  // A procedure that draws nothing keeps no form.
  ASSERT_NE(font->GetCharProc('c', 0), nullptr);
  EXPECT_EQ(font->GetCharProc('c', 0)->form, nullptr);
  EXPECT_NE(font->GetCharProc('a', 0)->form, nullptr);

  // The page's text advances by the procedures' widths at size 10.
  PdfPage* page = file.ParsePage();
  ASSERT_EQ(page->GetObjectList().GetCount(), 1);
  const auto* text = static_cast<const PdfTextObject*>(page->GetObjectList().GetHeadPosition()->data);
  ASSERT_EQ(text->CountItems(), 3);
  EXPECT_FLOAT_EQ(text->GetPositions()[0], 5.0f);
  EXPECT_FLOAT_EQ(text->GetPositions()[1], 11.0f);
}

TEST(Type3Font, ScaledFontMatrix) {
  std::vector<FileObject> objects = Type3Objects({"500 0 10 20 300 400 d1"});
  objects.back().body = "<< /Type /Font /Subtype /Type3 /FontMatrix [0.002 0 0 0.0005 0 0]"
                        " /FontBBox [0 -100 500 1000] /CharProcs << /a 20 0 R >> /FirstChar 97"
                        " /Widths [500] /Encoding << /Differences [97 /a] >> >>";
  FontFile file(objects);
  ASSERT_TRUE(file.opened());
  auto* font = static_cast<PdfType3Font*>(file.Font(10));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetWidthFromDict('a'), 1000);
  EXPECT_EQ(font->GetCharWidth('a'), 1000);
  IntRect box;
  font->GetCharBBox('a', box, 0);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.right, 600);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(box.top, 200);
  EXPECT_EQ(font->GetFontBBox().top, 500);
  EXPECT_EQ(font->GetFontBBox().bottom, -50);
}

TEST(Type3Font, NestedTextStopsAtTheFourthLevel) {
  // a shows b, b shows c, c shows d, d shows e, e draws a bar: showing a
  // on the page reaches e at level 4, which is not run.
  std::vector<std::string> procedures;
  for (char next = 'b'; next <= 'e'; ++next) {
    procedures.push_back("500 0 d0 BT /F1 1 Tf (" + std::string(1, next) + ") Tj ET");
  }
  procedures.push_back("700 0 d0 0 0 100 900 re f");
  FontFile file(Type3Objects(procedures, "/Resources << /Font << /F1 10 0 R >> >>"),
                "BT /F1 10 Tf (a) Tj ET", "<< /Font << /F1 10 0 R >> >>");
  ASSERT_TRUE(file.opened());
  PdfPage* page = file.ParsePage();
  ASSERT_EQ(page->GetObjectList().GetCount(), 1);
  auto* font = static_cast<PdfType3Font*>(file.Font(10));
  EXPECT_EQ(font->GetCharProc('a', PdfType3Font::kMaxLevel), nullptr);
  // d ran at level 4: its text of e measured nothing.
  const Type3CharProc* d = font->GetCharProc('d', 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->form, nullptr);
  const PdfTextObject* text = FirstText(d->form);
  ASSERT_NE(text, nullptr);
  const FloatRect nested = text->GetBoxRect();
  EXPECT_EQ(nested.right - nested.left, 0);
  // Shown from the page, e is measured.
  EXPECT_EQ(font->GetCharWidth('e', 0), 700);
}

TEST(Type3Font, ProcedureShowingItsOwnGlyphsIsBuiltOncePerLevel) {
  // `glyphs` glyphs of its own font: rebuilt per glyph, four levels deep,
  // this would run glyphs^4 procedures; built once per level, the work grows
  // with the glyphs.
  const auto file_of = [](int glyphs) {
    const std::string procedure = "500 0 d0 BT /F1 1 Tf (" + std::string(glyphs, 'a') + ") Tj ET";
    return std::make_unique<FontFile>(
        Type3Objects({procedure}, "/Resources << /Font << /F1 10 0 R >> >>"),
        "BT /F1 10 Tf (aaaa) Tj ET", "<< /Font << /F1 10 0 R >> >>");
  };
  kqtest::Work small;
  {
    // One file lives at a time.
    const std::unique_ptr<FontFile> few = file_of(5);
    ASSERT_TRUE(few->opened());
    small = kqtest::WorkOf([&] { few->ParsePage(); });
  }
  const std::unique_ptr<FontFile> file = file_of(50);
  ASSERT_TRUE(file->opened());
  PdfPage* page = nullptr;
  const kqtest::Work large = kqtest::WorkOf([&] { page = file->ParsePage(); });
  EXPECT_TRUE(kqtest::GrewInStep(small, large, 10));
  EXPECT_EQ(page->GetObjectList().GetCount(), 1);
  EXPECT_EQ(file->Font(10)->GetCharWidth('a'), 500);
}

TEST(Type3Font, ProceduresWithoutResourcesUseThoseOfTheText) {
  // The glyph's own text names F2, which only the showing content has.
  FontFile file(Type3Objects({"500 0 d0 BT /F2 1 Tf (x) Tj ET"}),
                "BT /F1 10 Tf (a) Tj ET",
                "<< /Font << /F1 10 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>");
  ASSERT_TRUE(file.opened());
  file.ParsePage();
  auto* font = static_cast<PdfType3Font*>(file.Font(10));
  const Type3CharProc* proc = font->GetCharProc('a', 0);
  ASSERT_NE(proc, nullptr);
  ASSERT_NE(proc->form, nullptr);
  const PdfTextObject* text = FirstText(proc->form);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(FontOf(text)->GetBaseFont(), "Courier");
  // Other resources given: the procedure is built again for them.
  std::unique_ptr<PdfDictionary, PdfObjectRelease> other(new PdfDictionary());
  font->SetPageResources(other.get());
  const Type3CharProc* rebuilt = font->GetCharProc('a', 0);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->resources, other.get());
  // F2 is not among them: the text falls back to Helvetica.
  ASSERT_NE(FirstText(rebuilt->form), nullptr);
  EXPECT_EQ(FontOf(FirstText(rebuilt->form))->GetBaseFont(), "Helvetica");
  font->SetPageResources(nullptr);
}

}  // namespace
