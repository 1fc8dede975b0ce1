/*
 * Checks what a page or form takes from its dictionary when it is loaded: boxes, rotation, page
 * matrix, transparency flags and resources, including values inherited through /Parent. The simple
 * cases parse a dictionary from text and load it without a document. The inheritance cases build a
 * whole file, open it and load pages from it, with pdfinfo as a second opinion on one of them.
 * Other tests cover the order and ownership of page objects, parent loops, and mutated files that
 * must load without harm.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/form.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using pdftest::Parse;

// Keeps the parsed dictionary beside the page loaded from it. The dictionary is declared first, so
// it exists before the page and is destroyed after it. Text that does not parse loads the page
// with a null dictionary.
struct PageOf {
  explicit PageOf(const std::string& dict_text) : dict(Parse(dict_text)) {
    page.Load(nullptr, dict ? dict->AsDictionary() : nullptr, false);
  }
  pdftest::ObjectPtr dict;
  PdfPage page;
};

// Quarter turns swap width and height. Angles outside 0 to 270 are brought into it, so 450 acts as
// 90 and -90 as 270, while 45, no multiple of 90, acts as 0.
TEST(PageHolder, RotationGivesSizeAndPageMatrix) {
  struct Case {
    const char* rotate;
    float width, height;
    Matrix matrix;
  };
  // The box [10 20 210 120] is 200 wide and 100 high.
  const Case cases[] = {
      {"0", 200, 100, Matrix(1, 0, 0, 1, -10, -20)},
      {"90", 100, 200, Matrix(0, -1, 1, 0, -20, 210)},
      {"180", 200, 100, Matrix(-1, 0, 0, -1, 210, 120)},
      {"270", 100, 200, Matrix(0, 1, -1, 0, 120, -10)},
      {"450", 100, 200, Matrix(0, -1, 1, 0, -20, 210)},
      {"-90", 100, 200, Matrix(0, 1, -1, 0, 120, -10)},
      {"45", 200, 100, Matrix(1, 0, 0, 1, -10, -20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    PageOf page(std::string("<< /MediaBox [10 20 210 120] /Rotate ") + c.rotate + " >>");
    EXPECT_EQ(page.page.GetPageWidth(), c.width);
    EXPECT_EQ(page.page.GetPageHeight(), c.height);
    // For 90 degrees the matrix maps (x, y) to (y - 20, 210 - x): corner (10, 20) goes to (0, 200)
    // and corner (210, 120) to (100, 0), which fills the 100 x 200 page.
    const Matrix& m = page.page.GetPageMatrix();
    EXPECT_EQ(m.a, c.matrix.a);
    EXPECT_EQ(m.b, c.matrix.b);
    EXPECT_EQ(m.c, c.matrix.c);
    EXPECT_EQ(m.d, c.matrix.d);
    EXPECT_EQ(m.e, c.matrix.e);
    EXPECT_EQ(m.f, c.matrix.f);
    // The box lands on 0..width x 0..height.
    FloatRect box = page.page.GetBox();
    // TransformRect changes the rectangle in place, so it works on the copy.
    m.TransformRect(box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.right, c.width);
    EXPECT_EQ(box.top, c.height);
  }
}

TEST(PageHolder, BoxesAndTheirDefaults) {
  struct Case {
    const char* dict;
    float width, height;
  };
  // The crop box is cut down to the media box, so one that reaches past it changes nothing and one
  // wholly outside leaves 0 x 0. Corners may come in either order. A media box that is missing,
  // too short or not made of numbers gives way to 612 x 792, and this default also limits a crop
  // box: 1000 x 1000 becomes 612 x 792, while 300 x 300 stays.
  const Case cases[] = {
      {"<< /MediaBox [0 0 600 800] /CropBox [-50 -50 1000 1000] >>", 600, 800},
      {"<< /MediaBox [0 0 600 800] /CropBox [100 100 200 300] >>", 100, 200},
      {"<< /MediaBox [600 800 0 0] >>", 600, 800},
      {"<< >>", 612, 792},
      {"<< /MediaBox [0 0 100] >>", 612, 792},
      {"<< /MediaBox [0 0 100 (x)] >>", 612, 792},
      {"<< /MediaBox /Letter >>", 612, 792},
      {"<< /MediaBox [0 0 300 300] /CropBox /Foo >>", 300, 300},
      {"<< /CropBox [0 0 300 300] >>", 300, 300},
      {"<< /CropBox [0 0 1000 1000] >>", 612, 792},
      {"<< /MediaBox [0 0 50 50] /CropBox [100 100 200 200] >>", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    PageOf page(c.dict);
    EXPECT_EQ(page.page.GetPageWidth(), c.width);
    EXPECT_EQ(page.page.GetPageHeight(), c.height);
  }
  // Numbers no file can spell: a box that is not finite is no box.
  for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    pdftest::ObjectPtr dict = Parse("<< /CropBox [0 0 300 300] >>");
    dict->AsDictionary()->SetAtRect("MediaBox", FloatRect(0, bad, 0, 100));
    PdfPage page;
    page.Load(nullptr, dict->AsDictionary(), false);
    // The bad media box is replaced by the default, and the 300 x 300 crop box fits inside that.
    EXPECT_EQ(page.GetPageWidth(), 300);
    EXPECT_EQ(page.GetPageHeight(), 300);
  }
  PdfPage no_dict;
  no_dict.Load(nullptr, nullptr, false);
  // No dictionary at all gives 100 x 100, unlike the empty dictionary above, which gives 612 x
  // 792.
  EXPECT_EQ(no_dict.GetPageWidth(), 100);
  EXPECT_EQ(no_dict.GetPageHeight(), 100);
  EXPECT_EQ(no_dict.GetResources(), nullptr);
}

TEST(PageHolder, GroupFlagsOfPagesAndForms) {
  struct Case {
    const char* group;
    uint32_t page_flags;
    uint32_t form_flags;
  };
  // In these cases a page has 0x200 with or without a group, while a form gets it only from /I. A
  // /Transparency group adds 0x100 to both, and /K adds 0x400. The number 1 counts as true. A
  // group of another kind, or one that is not a dictionary, adds nothing, even with /I true.
  const Case cases[] = {
      {"", 0x200, 0},
      {"/Group << /S /Transparency >>", 0x300, 0x100},
      {"/Group << /S /Transparency /I true >>", 0x300, 0x300},
      {"/Group << /S /Transparency /I false /K true >>", 0x700, 0x500},
      {"/Group << /S /Transparency /I 1 /K 1 >>", 0x700, 0x700},
      {"/Group << /S /Other /I true >>", 0x200, 0},
      {"/Group /Transparency", 0x200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    PageOf page(std::string("<< ") + c.group + " >>");
    EXPECT_EQ(page.page.GetTransparency(), c.page_flags);

    pdftest::ObjectPtr dict = Parse(std::string("<< /Subtype /Form ") + c.group + " >>");
    // The stream takes over the dictionary, which is why it is released from its pointer first.
    auto* stream = new PdfStream(nullptr, 0, static_cast<PdfDictionary*>(dict.release()));
    // Declared before the form, so the stream is freed after the form that refers to it.
    pdftest::ObjectPtr owner(stream);
    PdfForm form(nullptr, nullptr, stream);
    EXPECT_EQ(form.GetTransparency(), c.form_flags);
    EXPECT_EQ(form.GetDict(), stream->GetDict());
    EXPECT_EQ(form.GetFormStream(), stream);
  }
}

// Both forms are offered the same inherited resources. The one with /Resources uses its own and
// still reports the inherited ones separately; the other falls back to them.
TEST(PageHolder, FormResourcesAreItsOwnElseInherited) {
  pdftest::ObjectPtr inherited = Parse("<< /Font << >> >>");
  pdftest::ObjectPtr with_own = Parse("<< /Resources << /XObject << >> >> >>");
  pdftest::ObjectPtr without = Parse("<< /Subtype /Form >>");
  auto* own_stream = new PdfStream(nullptr, 0, static_cast<PdfDictionary*>(with_own.release()));
  auto* bare_stream = new PdfStream(nullptr, 0, static_cast<PdfDictionary*>(without.release()));
  // The owners come before the forms, so both streams outlive them.
  pdftest::ObjectPtr own_owner(own_stream), bare_owner(bare_stream);
  PdfDictionary* resources = inherited->AsDictionary();
  PdfForm own(nullptr, resources, own_stream);
  PdfForm bare(nullptr, resources, bare_stream);
  EXPECT_EQ(own.GetResources(), own_stream->GetDict()->GetDict("Resources"));
  EXPECT_EQ(own.GetInheritedResources(), resources);
  EXPECT_EQ(bare.GetResources(), resources);
  // Without a /BBox the form's box is empty.
  EXPECT_EQ(bare.GetBox().right, 0);
}

// A holder that does not own its objects: it can be destroyed while they live on, which the next
// test relies on to use them twice.
class BorrowingHolder : public PdfPageObjectHolder {
 public:
  BorrowingHolder() : PdfPageObjectHolder(false) {}
};

TEST(PageHolder, InsertionOrderAndOwnership) {
  PdfPageObject* first = PdfPageObject::Create(kImageObject);
  PdfPageObject* second = PdfPageObject::Create(kImageObject);
  PdfPageObject* third = PdfPageObject::Create(kImageObject);
  {
    BorrowingHolder holder;
    // A null position inserts at the front, any other directly after that node. The node kept here
    // is that of `second`: `first` then goes before it and `third` after it, giving first, second,
    // third.
    PtrList::Node* at_first = holder.InsertObject(nullptr, second);
    holder.InsertObject(nullptr, first);
    holder.InsertObject(at_first, third);
    std::vector<void*> order;
    for (PtrList::Node* node = holder.GetObjectList().GetHeadPosition(); node; node = node->next) {
      order.push_back(node->data);
    }
    EXPECT_EQ(order, (std::vector<void*>{first, second, third}));
    EXPECT_FALSE(holder.OwnsObjects());
    EXPECT_EQ(holder.GetParseState(), kNotParsed);
  }
  // Still alive (ASan reports a use after free otherwise); a page owns what
  // it is given and frees it (LeakSanitizer reports it otherwise).
  first->Transform(Matrix());
  PdfPage page;
  EXPECT_TRUE(page.OwnsObjects());
  // From here on the page owns the objects, so the test must not delete them itself. Their order
  // no longer matters.
  page.InsertObject(nullptr, first);
  page.InsertObject(nullptr, second);
  page.InsertObject(nullptr, third);
}

// Catalog 1, page tree 2 over an intermediate node 4, page 3 inheriting
// everything, page 5 with its own values.
std::string InheritingFile() {
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder(
      "<< /Type /Pages /Kids [4 0 R] /Count 2 /MediaBox [0 0 500 400] /Rotate 90 "
      "/Resources 6 0 R >>");
  // This node supplies only the crop box; the media box, rotation and resources come from the
  // root, one level further up. Page 3 therefore has to gather its values from two ancestors.
  builder.AddObject(4,
                    "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 5 0 R] /Count 2 "
                    "/CropBox [10 20 300 350] >>");
  builder.AddObject(3, "<< /Type /Page /Parent 4 0 R >>");
  builder.AddObject(5,
                    "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] /CropBox [0 0 250 50] "
                    "/Rotate -90 /Resources << >> >>");
  builder.AddObject(6, "<< /ProcSet [/PDF] >>");
  builder.EndSection();
  return builder.Finish();
}

// pdfinfo's "MediaBox", "CropBox" and "rot" lines of one page.
std::string PdfinfoBoxes(const std::string& path, int page) {
  const std::string program = kqtest::FindOnPath("pdfinfo");
  if (program.empty()) {
    ADD_FAILURE() << "pdfinfo is not installed (./test.sh installs it)";
    return "";
  }
  // The same number as first and last page limits the report to one page; pdfinfo counts from 1.
  const std::string number = std::to_string(page);
  const kqtest::ProcessResult info =
      kqtest::RunProgram(program, {"-box", "-f", number, "-l", number, path});
  EXPECT_TRUE(info.ExitedWith(0)) << info.err;
  return info.out;
}

// The numbers after `label` (such as "CropBox:") in pdfinfo's text.
std::vector<double> Numbers(const std::string& text, const std::string& label, int count) {
  std::vector<double> numbers;
  const size_t at = text.find(label);
  if (at == std::string::npos) return numbers;
  const char* cursor = text.c_str() + at + label.size();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    // strtod skips leading blanks, so the padding of pdfinfo's columns does not matter.
    numbers.push_back(std::strtod(cursor, &end));
    // Too few numbers after the label give an empty result, not a partial one.
    if (end == cursor) return {};
    cursor = end;
  }
  return numbers;
}

TEST(PageHolder, AttributesInheritedFromPageTreeNodesAgreeWithPdfinfo) {
  pagetest::PageModules modules;
  const std::string bytes = InheritingFile();
  kqtest::TempDir folder;
  const std::string path = folder.Join("inherit.pdf");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pdfinfo opens it.
  std::ofstream(path, std::ios::binary) << bytes;

  pagetest::ParsedDocument parsed(bytes);
  ASSERT_TRUE(parsed.opened());
  PdfDocument* document = parsed.document();
  struct Expected {
    int index;
    FloatRect box;
    int rotation;
    float width, height;
  };
  // The first page shows the 290 x 330 crop box turned by 90, hence 330 wide and 290 high. On the
  // second, the crop box [0 0 250 50] is cut to the 200 wide media box, and -90 becomes 270, so
  // 200 x 50 turns into 50 x 200.
  const Expected pages[] = {
      {0, FloatRect(10, 300, 20, 350), 90, 330, 290},
      {1, FloatRect(0, 200, 0, 50), 270, 50, 200},
  };
  for (const Expected& e : pages) {
    SCOPED_TRACE(e.index);
    PdfPage page;
    page.Load(document, document->GetPage(e.index), false);
    EXPECT_EQ(page.GetBox().left, e.box.left);
    EXPECT_EQ(page.GetBox().right, e.box.right);
    EXPECT_EQ(page.GetBox().bottom, e.box.bottom);
    EXPECT_EQ(page.GetBox().top, e.box.top);
    EXPECT_EQ(page.GetPageWidth(), e.width);
    EXPECT_EQ(page.GetPageHeight(), e.height);
    EXPECT_EQ(page.GetDocument(), document);
    if (e.index == 0) {
      // The inherited value is a reference, and the page must return object 6 itself.
      EXPECT_EQ(page.GetResources(), document->GetTable()->GetIndirectObject(6));
    } else {
      ASSERT_NE(page.GetResources(), nullptr);
      // An empty /Resources on the page still counts as its own; falling back to the root's would
      // give one entry.
      EXPECT_EQ(page.GetResources()->GetCount(), 0);
    }
    EXPECT_EQ(page.GetInheritedResources(), page.GetResources());

    const std::string info = PdfinfoBoxes(path, e.index + 1);
    // FloatRect is built as left, right, bottom, top, but pdfinfo prints left, bottom, right, top.
    EXPECT_EQ(Numbers(info, "CropBox:", 4),
              (std::vector<double>{e.box.left, e.box.bottom, e.box.right, e.box.top}))
        << info;
    EXPECT_EQ(Numbers(info, "rot:", 1), (std::vector<double>{double(e.rotation)})) << info;
  }
}

// Page 3 leads into the loop 4, 5, 4, and page 6 is its own parent. The walk up has to end by
// itself, and the page then gets the default size as if no ancestor had a box.
TEST(PageHolder, ParentLoopsEndWithNoValue) {
  kqtest::PdfFileBuilder builder =
      pagetest::CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 4 0 R >>");
  builder.AddObject(4, "<< /Type /Pages /Parent 5 0 R >>");
  builder.AddObject(5, "<< /Type /Pages /Parent 4 0 R >>");
  builder.AddObject(6, "<< /Type /Page /Parent 6 0 R >>");
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  PdfObjectTable* table = parsed.document()->GetTable();
  for (const uint32_t objnum : {3u, 6u}) {
    SCOPED_TRACE(objnum);
    // Page 6 is in no /Kids array, so both are fetched by object number, not by page index.
    auto* dict = table->GetIndirectObject(objnum)->AsDictionary();
    EXPECT_EQ(PdfPageObjectHolder::GetInheritedAttribute(dict, "MediaBox"), nullptr);
    PdfPage page;
    page.Load(parsed.document(), dict, false);
    EXPECT_EQ(page.GetPageWidth(), 612);
    EXPECT_EQ(page.GetPageHeight(), 792);
  }
}

// The starting file is already extreme: numbers near or beyond the range of a float, a page whose
// parent is another page, and a rotation of -2147483648, whose negation does not fit a 32-bit int.
// The mutants then damage it further, and the test mostly asks that loading them ends normally.
TEST(PageHolder, HostilePageTreesAndPageDictionaries) {
  pagetest::PageModules modules;
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder(
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 270 "
      "/MediaBox [0 0 100000000000000000000000000000000000000 1e38] >>");
  builder.AddObject(3,
                    "<< /Type /Page /Parent 2 0 R /CropBox [-1e38 -5 "
                    "1000000000000000000000000000000000000000000000000000 9] "
                    "/Group << /S /Transparency /I true >> /Resources << /Font 5 0 R >> >>");
  builder.AddObject(4, "<< /Type /Page /Parent 3 0 R /Rotate -2147483648 /MediaBox [0 0 1 1] >>");
  builder.AddObject(5, "<< /F1 << /Type /Font >> >>");
  builder.EndSection();
  const std::string original = builder.Finish();

  int loaded = 0;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 0x17017, 400)) {
    SCOPED_TRACE(mutant.description);
    pagetest::ParsedDocument parsed(mutant.bytes);
    PdfDocument* document = parsed.document();
    // Some mutants are too damaged to open; they are passed over and not counted.
    if (!document) continue;
    ++loaded;
    // A damaged /Count may claim far more pages than exist, so at most 8 are tried.
    const int count = std::min(document->GetPageCount(), 8);
    for (int i = 0; i < count; ++i) {
      PdfPage page;
      page.Load(document, document->GetPage(i), true);
      // A width that is not a number fails this too, since no comparison with NaN holds.
      EXPECT_GE(page.GetPageWidth(), 0);
    }
    // The tree root and both pages are also loaded directly by object number. This reaches pages
    // that a broken tree no longer lists, and gives Load a dictionary that is no page, or none at
    // all.
    for (uint32_t objnum = 2; objnum <= 4; ++objnum) {
      PdfObject* object = document->GetTable()->GetIndirectObject(objnum);
      PdfPage page;
      page.Load(document, object ? object->AsDictionary() : nullptr, false);
    }
  }
  EXPECT_GT(loaded, 0) << "no mutant parsed, so no page was loaded";
}

}  // namespace
