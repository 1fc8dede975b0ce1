/*
 * Tests PdfDocument on documents it creates itself and on ones loaded from an ObjectTextSource,
 * where each object is given as text. Tests of loaded documents add objects, name the root,
 * construct the document and then call LoadDoc before asking about pages. Results are compared as
 * object text or as a list of page numbers, which makes both the tree and the order of newly
 * assigned object numbers visible. Other tests cover page contents, turning direct objects into
 * indirect ones, form detection and the data that modules attach.
 */
#include "pdf/core/pdf_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_modules.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/object_text_source.h"

using pdftest::Text;

namespace {

// Looks the object up through the table, so one that has not been read yet is loaded here.
std::string ObjectText(PdfDocument& doc, uint32_t objnum) {
  return Text(doc.GetTable()->GetIndirectObject(objnum));
}

// Lists the object numbers in page order, with a dash where the page count promises a page that
// GetPage does not find. A count of 3 over a single page 6 gives "6 - -".
std::string PageNumbers(PdfDocument& doc) {
  std::string numbers;
  for (int i = 0; i < doc.GetPageCount(); ++i) {
    const PdfDictionary* page = doc.GetPage(i);
    numbers += (i ? " " : "") + (page ? std::to_string(page->GetObjNum()) : "-");
  }
  return numbers;
}

TEST(PdfDocument, ANewDocumentsShape) {
  PdfDocument doc;
  doc.CreateNewDoc();
  EXPECT_EQ(ObjectText(doc, 1), "<</Type/Catalog/Pages 2 0 R >>");
  EXPECT_EQ(ObjectText(doc, 2), "<</Type/Pages/Count 0/Kids[]>>");
  // The text shows a plain 0 whether the number is an integer or a real, so the stored kind needs
  // its own check.
  EXPECT_FALSE(doc.GetTable()->GetIndirectObject(2)->AsDictionary()->GetElement("Count")
                   ->AsNumber()->IsInteger());
  EXPECT_EQ(ObjectText(doc, 3), "<<>>");
  EXPECT_EQ(doc.GetRoot(), doc.GetTable()->GetIndirectObject(1));
  EXPECT_EQ(doc.GetInfo(), doc.GetTable()->GetIndirectObject(3));
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(doc.CountPages(), 0);
  // Getting 4 shows that a new document holds exactly the three objects above, which later
  // expectations on numbers build on.
  EXPECT_EQ(doc.GetTable()->AddIndirectObject(new PdfNull()), 4u);
}

TEST(PdfDocument, InsertPageIntoANewDocument) {
  PdfDocument doc;
  doc.CreateNewDoc();
  PdfDictionary* first = doc.InsertPage(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetObjNum(), 4u);
  EXPECT_EQ(ObjectText(doc, 4), "<</Type/Page/Parent 2 0 R >>");
  EXPECT_EQ(ObjectText(doc, 2), "<</Type/Pages/Count 1/Kids[ 4 0 R ]>>");
  EXPECT_EQ(PageNumbers(doc), "4");

  ASSERT_NE(doc.InsertPage(1), nullptr);  // appended
  ASSERT_NE(doc.InsertPage(1), nullptr);  // between the two
  // The new pages get 5, 6 and 7 in the order of the calls: 4 5, then 4 6 5, then 7 4 6 5.
  ASSERT_NE(doc.InsertPage(0), nullptr);  // in front
  EXPECT_EQ(ObjectText(doc, 2), "<</Type/Pages/Count 4/Kids[ 7 0 R  4 0 R  6 0 R  5 0 R ]>>");
  EXPECT_EQ(PageNumbers(doc), "7 4 6 5");
  EXPECT_EQ(doc.CountPages(), 4);

  // With four pages the highest valid index is 4, which appends. The last object number staying at
  // 7 shows that a refused index creates no page object.
  EXPECT_EQ(doc.InsertPage(5), nullptr);
  EXPECT_EQ(doc.InsertPage(-1), nullptr);
  EXPECT_EQ(doc.GetTable()->GetLastObjNum(), 7u);  // nothing added

  // Without CreateNewDoc or LoadDoc there is no page tree to insert into, so even index 0 is
  // refused.
  PdfDocument empty;
  EXPECT_EQ(empty.InsertPage(0), nullptr);
}

// Catalog 1, root Pages 2 with two Pages nodes 3 (pages 5, 6) and 4 (pages
// 7, 8).
void AddTwoLevelTree(kqtest::ObjectTextSource& source) {
  source.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  source.Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>");
  source.Add(3, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 /Parent 2 0 R >>");
  source.Add(4, "<< /Type /Pages /Kids [7 0 R 8 0 R] /Count 2 /Parent 2 0 R >>");
  for (int n = 5; n <= 8; ++n) {
    // Pages 5 and 6 name node 3 as Parent, 7 and 8 name node 4. Info takes 9, so the first
    // inserted page becomes 10.
    source.Add(n, "<< /Type /Page /Parent " + std::to_string(n < 7 ? 3 : 4) + " 0 R >>");
  }
  source.Add(9, "<< /Title (two levels) >>");
  source.SetRoot(1);
  source.SetInfo(9);
}

TEST(PdfDocument, LoadDocAndInsertIntoATwoLevelTree) {
  kqtest::ObjectTextSource source;
  AddTwoLevelTree(source);
  source.SetIDArray("[<0102> (second)]");
  PdfDocument doc(&source);
  doc.LoadDoc();
  ASSERT_NE(doc.GetRoot(), nullptr);
  EXPECT_EQ(doc.GetInfo()->GetString("Title"), "two levels");
  EXPECT_EQ(doc.GetID1(), "\x01\x02");
  EXPECT_EQ(doc.GetID2(), "second");
  EXPECT_EQ(doc.GetPageCount(), 4);

  PdfDictionary* middle = doc.InsertPage(3);  // before page 8, inside node 4
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->GetObjNum(), 10u);
  EXPECT_EQ(Text(middle), "<</Type/Page/Parent 4 0 R >>");
  EXPECT_EQ(ObjectText(doc, 4), "<</Type/Pages/Kids[ 7 0 R  10 0 R  8 0 R ]/Count 3/Parent 2 0 R >>");
  // The Count grows along the path from the changed node up to the root, 2 to 3 and 4 to 5, while
  // the sibling node keeps its 2.
  EXPECT_EQ(doc.GetTable()->GetIndirectObject(2)->AsDictionary()->GetInteger("Count"), 5);
  EXPECT_EQ(doc.GetTable()->GetIndirectObject(3)->AsDictionary()->GetInteger("Count"), 2);

  // Index 2 lies just past the two pages of node 3. It goes in front of the page now at that
  // index, in node 4, and is not added at the end of node 3.
  ASSERT_NE(doc.InsertPage(2), nullptr);  // first in node 4
  EXPECT_EQ(PageNumbers(doc), "5 6 11 7 10 8");
  // There are six pages now, so index 6 is the end of the document; the page becomes a kid of the
  // root itself, as its Parent shows.
  ASSERT_NE(doc.InsertPage(6), nullptr);  // appended to the root node
  EXPECT_EQ(PageNumbers(doc), "5 6 11 7 10 8 12");
  EXPECT_EQ(ObjectText(doc, 12), "<</Type/Page/Parent 2 0 R >>");
}

TEST(PdfDocument, InsertPageSkipsANodeListedAmongItsOwnKids) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Pages 2 0 R >>");
  source.Add(2, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>");
  source.Add(3, "<< /Type /Page >>");
  source.SetRoot(1);
  PdfDocument doc(&source);
  doc.LoadDoc();
  ASSERT_NE(doc.InsertPage(0), nullptr);
  // The reference of node 2 to itself is stepped over and keeps its place. The new page lands
  // before page 3, and Count goes from 1 to 2.
  EXPECT_EQ(ObjectText(doc, 2), "<</Type/Pages/Kids[ 2 0 R  4 0 R  3 0 R ]/Count 2>>");
  EXPECT_EQ(PageNumbers(doc), "4 3");
}

TEST(PdfDocument, PagesWithoutKidsCountAsOnePage) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Pages 2 0 R >>");
  source.Add(2, "<< /Type /Pages >>");
  source.SetRoot(1);
  PdfDocument doc(&source);
  doc.LoadDoc();
  EXPECT_EQ(doc.GetPageCount(), 1);
  // The node stands in for its own single page, so GetPage returns the same object as the table.
  EXPECT_EQ(doc.GetPage(0), doc.GetTable()->GetIndirectObject(2));
}

TEST(PdfDocument, ACountOfZeroIsRewrittenFromTheKids) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Pages 2 0 R >>");
  source.Add(2, "<< /Kids [3 0 R 4 0 R 5 0 R] /Count 0 >>");
  source.Add(3, "<< /Kids [6 0 R 6 0 R] /Count -5 >>");  // negative: counted again
  source.Add(4, "<< /Type /Page >>");
  source.Add(5, "(not a dictionary)");
  source.Add(6, "<< /Type /Page >>");
  source.SetRoot(1);
  PdfDocument doc(&source);
  doc.LoadDoc();
  // Node 3 gives two, since page 6 is counted each time it is listed, node 4 gives one and the
  // string gives none. The sum of 3 replaces the zero in the root, and 2 replaces the -5 in node
  // 3.
  EXPECT_EQ(doc.GetPageCount(), 3);
  EXPECT_EQ(doc.GetTable()->GetIndirectObject(2)->AsDictionary()->GetInteger("Count"), 3);
  EXPECT_EQ(doc.GetTable()->GetIndirectObject(3)->AsDictionary()->GetInteger("Count"), 2);
  EXPECT_EQ(PageNumbers(doc), "6 6 4");
}

// One broken tree with the answers expected from it. An empty pages string means "no pages" for a
// small count, but "not compared" once page_count is 10 or more.
struct HostileTree {
  const char* name;
  std::vector<std::string> objects;  // objects 1, 2, ...
  int page_count;
  std::string pages;
};

// Page trees built to break the walks: negative and huge Counts, kids shared
// at every level, cycles.
TEST(PdfDocument, CountingAndFindingSurviveHostileTrees) {
  // Nodes 3 to 129 each list the next node twice; node 130 ends the chain
  // 128 levels below the root.
  std::vector<std::string> shared = {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R] /Count 0 >>"};
  // With 127 nodes each listing the next one twice, there are 2^127 routes to node 130, so a walk
  // that follows them all would never end.
  for (int n = 3; n < 130; ++n) {
    const std::string next = std::to_string(n + 1) + " 0 R";
    shared.push_back("<< /Kids [" + next + " " + next + "] >>");
  }
  // Copied before the last node is added: both trees share objects 1 to 129 and differ in whether
  // node 130 is empty or leads to a page.
  std::vector<std::string> shared_with_page = shared;
  shared.push_back("<< /Kids [] >>");
  shared_with_page.push_back("<< /Kids [131 0 R] >>");
  shared_with_page.push_back("<< /Type /Page >>");

  // Every page among the root's kids: walked in order, each search must not
  // start again at the first kid.
  constexpr int kFlatPages = 20000;
  // Object 2 is left as a placeholder because its Kids can be written only after the loop has
  // collected them.
  std::vector<std::string> flat = {"<< /Pages 2 0 R >>", ""};
  std::string flat_kids;
  std::string flat_pages;
  for (int n = 3; n < 3 + kFlatPages; ++n) {
    flat_kids += std::to_string(n) + " 0 R ";
    flat_pages += (n > 3 ? " " : "") + std::to_string(n);
    flat.push_back("<< /Type /Page >>");
  }
  flat[1] = "<< /Kids [" + flat_kids + "] /Count " + std::to_string(kFlatPages) + " >>";
  // Thousands of kids that promise ten pages each and hold none, under a
  // Count that the last object number allows.
  constexpr int kEmptyKids = 5000;
  std::vector<std::string> empty_kids = {"<< /Pages 2 0 R >>", "", "<< /Kids [] /Count 10 >>"};
  std::string three_times_many;
  for (int i = 0; i < kEmptyKids; ++i) three_times_many += "3 0 R ";
  empty_kids[1] = "<< /Kids [" + three_times_many + "] /Count " + std::to_string(10 * kEmptyKids) +
                  " >>";
  // Padding with null objects brings the last object number to 50000, equal to the promised Count.
  // Without it the Count would be above the last object number and would be cut down.
  empty_kids.resize(10 * kEmptyKids, "null");

  // A positive root Count is kept even when the tree holds fewer pages, which is where the dashes
  // come from; in the first tree the Count is 3 but only page 6 can be found. A Count of zero is
  // worked out again from the kids.
  const HostileTree trees[] = {
      {"negative subtree Count",
       {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R] /Count 3 >>",
        "<< /Kids [5 0 R 5 0 R] /Count -5 >>", "<< /Kids [6 0 R] /Count 1 >>",
        "<< /Type /Page >>", "<< /Type /Page >>"},
       3, "6 - -"},
      {"huge Count is clamped to the last object number",
       {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R] /Count 2147483647 >>", "<< /Type /Page >>"},
       3, "3 - -"},
      {"root refers to itself", {"<< /Pages 2 0 R >>", "<< /Kids [2 0 R] /Count 0 >>"}, 0, ""},
      {"cycle with Counts",
       {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R] /Count 2 >>", "<< /Kids [2 0 R] /Count 5 >>"},
       2, "- -"},
      {"shared kids 128 levels deep, no pages", shared, 0, ""},
      {"shared kids 128 levels deep over one page", shared_with_page, 131, ""},
      {"flat tree of many pages", flat, kFlatPages, flat_pages},
      {"many kids promising pages they lack", empty_kids, 10 * kEmptyKids, ""},
  };
  for (const HostileTree& tree : trees) {
    SCOPED_TRACE(tree.name);
    kqtest::ObjectTextSource source;
    for (size_t i = 0; i < tree.objects.size(); ++i) {
      source.Add(static_cast<uint32_t>(i + 1), tree.objects[i]);
    }
    source.SetRoot(1);
    PdfDocument doc(&source);
    doc.LoadDoc();
    EXPECT_EQ(doc.GetPageCount(), tree.page_count);
    // Runs for the large trees too, although their result may not be compared, because the search
    // for each page has to finish in reasonable time.
    const std::string pages = PageNumbers(doc);
    if (tree.page_count < 10 || !tree.pages.empty()) {
      EXPECT_EQ(pages, tree.pages);
    }
    EXPECT_EQ(doc.GetPage(tree.page_count), nullptr);
    EXPECT_EQ(doc.GetPage(-1), nullptr);
    // Inserting needs a place in the tree; there is none behind a cycle.
    if (std::string(tree.name) == "cycle with Counts") {
      // Index 1 is within the Count of 2, so the refusal comes from the walk finding no page to
      // insert before.
      EXPECT_EQ(doc.InsertPage(1), nullptr);
    }
  }
}

TEST(PdfDocument, SetPageContentsKeepsSharedStreams) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Pages 2 0 R >>");
  source.Add(2, "<< /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>");
  source.Add(3, "<< /Type /Page /Contents [10 0 R 11 0 R 12 0 R 11 0 R 10 0 R] >>");
  source.Add(4, "<< /Type /Page /Contents 11 0 R >>");  // shares 11 with page 3
  source.Add(5, "<< /Type /Page /Contents 13 0 R >>");
  source.Add(6, "<< /Type /Page /Contents [13 0 R] >>");  // shares 13 with page 5
  source.Add(7, "<< /Type /Page /Contents [] >>");
  for (int n = 10; n <= 13; ++n) {
    source.Add(n, "<< /Length 5 >> stream\ndata" + std::to_string(n - 10) + "\nendstream");
  }
  source.SetRoot(1);
  PdfDocument doc(&source);
  doc.LoadDoc();
  // Reads the stream's bytes as held in memory. The number must belong to a stream, since the
  // result of AsStream is used unchecked.
  const auto data_of = [&](uint32_t objnum) {
    const PdfStream* stream = doc.GetTable()->GetIndirectObject(objnum)->AsStream();
    return pdftest::ToString(stream->GetInMemoryData(), stream->GetRawSize());
  };

  // Page 3 lists 10, 11, 12, 11, 10. It ends up with 10 alone, and of the others just 12 is
  // emptied, because no other page shows it.
  PdfStream* three = doc.SetPageContents(doc.GetPage(0));
  EXPECT_EQ(three->GetObjNum(), 10u);
  EXPECT_EQ(Text(doc.GetPage(0)), "<</Type/Page/Contents 10 0 R >>");
  EXPECT_EQ(data_of(10), "data0");  // the first stream stays, even when listed again
  EXPECT_EQ(data_of(11), "data1");  // shown on page 4 too
  EXPECT_EQ(data_of(12), "");       // its content now goes into the first

  // The call above removed 11 from page 3, so page 4 is now its sole user and can keep it as its
  // own.
  EXPECT_EQ(doc.SetPageContents(doc.GetPage(1))->GetObjNum(), 11u);  // no longer shared

  PdfStream* five = doc.SetPageContents(doc.GetPage(2));  // 13 is page 6's too
  // Taking over 13 would change page 6 as well, so page 5 gets a new empty stream, 14. That leaves
  // page 6 as the only user of 13, which it therefore keeps in the call below.
  EXPECT_EQ(five->GetObjNum(), 14u);
  EXPECT_EQ(five->GetRawSize(), 0u);
  EXPECT_EQ(Text(doc.GetPage(2)), "<</Type/Page/Contents 14 0 R >>");
  EXPECT_EQ(doc.SetPageContents(doc.GetPage(3))->GetObjNum(), 13u);

  PdfStream* seven = doc.SetPageContents(doc.GetPage(4));  // an empty array is no Contents
  EXPECT_EQ(seven->GetObjNum(), 15u);
  EXPECT_EQ(Text(doc.GetPage(4)), "<</Type/Page/Contents 15 0 R >>");

  // Direct streams in a direct array: the first becomes an object of its own.
  PdfDictionary* page = doc.InsertPage(5);
  pdftest::ObjectPtr contents =
      pdftest::Parse("[<</Length 1>>stream\na\nendstream <</Length 1>>stream\nb\nendstream]");
  // The page dictionary takes over the array here, so the test must not delete it.
  page->SetAt("Contents", contents.release());
  PdfStream* first = doc.SetPageContents(page);
  // The page inserted above is 16, so the stream taken out of the array gets 17. Its container
  // must be null, as the array that held it is replaced in the page.
  EXPECT_EQ(first->GetObjNum(), 17u);
  EXPECT_EQ(first->GetContainer(), nullptr);
  EXPECT_EQ(pdftest::ToString(first->GetInMemoryData(), first->GetRawSize()), "a");
  first->SetData(nullptr, 0, false, false);  // usable after the array went
}

// A page whose Contents lists the streams of thousands of other pages:
// testing each stream against every page would take minutes, past the
// test's time-out (bench/scaling.sh times how the work grows).
TEST(PdfDocument, SetPageContentsStaysLinearOverManyPages) {
  const int kPages = 20000;
  PdfDocument doc;
  doc.CreateNewDoc();
  PdfObjectTable* table = doc.GetTable();
  std::vector<uint32_t> streams;
  auto* contents = new PdfArray();
  for (int i = 0; i < kPages; ++i) {
    PdfDictionary* page = doc.InsertPage(i);
    ASSERT_NE(page, nullptr);
    auto* data = static_cast<uint8_t*>(MemAlloc(1));
    *data = 'x';
    streams.push_back(table->AddIndirectObject(new PdfStream(data, 1, new PdfDictionary())));
    // Odd streams are shown on their own page too.
    if (i % 2) page->SetAtReference("Contents", table, streams.back());
    // Page 0's list names the stream of each page by reference, so a stream with an odd index has
    // two users and one with an even index has this list alone.
    contents->Add(new PdfReference(table, streams.back()));
  }
  PdfDictionary* first = doc.GetPage(0);
  // Attached after the loop, once the array is complete. Page 0 has an even index, so it had no
  // Contents until now.
  first->SetAt("Contents", contents);

  EXPECT_EQ(doc.SetPageContents(first)->GetObjNum(), streams[0]);
  // Samples both ends of the list: 1 and 19999 are shared and keep their byte, 2 and 19998 belong
  // to page 0 alone and are emptied.
  for (int i : {1, 2, kPages - 2, kPages - 1}) {
    const PdfStream* stream = table->GetIndirectObject(streams[i])->AsStream();
    EXPECT_EQ(stream->GetRawSize(), i % 2 ? 1u : 0u) << i;  // shared ones keep their data
  }
}

TEST(PdfDocument, MakeObjectsIndirectEndsOnSelfReferringResources) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Font << /F1 << /Type /Font >> >> /Self 1 0 R /XObject << /X 2 0 R >> >>");
  source.Add(2, "<< /Resources 1 0 R /Length 0 >> stream\nendstream");
  PdfDocument doc(&source);
  PdfObject* resources = doc.GetTable()->GetIndirectObject(1);
  // Font becomes 3, the F1 inside it 4 and XObject 5. Self, and the Resources of stream 2, lead
  // back to object 1, so the walk has to notice where it has already been or it would not end.
  doc.MakeObjectsIndirect(resources, true, true);
  EXPECT_EQ(Text(resources), "<</Font 3 0 R /Self 1 0 R /XObject 5 0 R >>");
  EXPECT_EQ(ObjectText(doc, 3), "<</F1 4 0 R >>");
  EXPECT_EQ(ObjectText(doc, 4), "<</Type/Font>>");
  EXPECT_EQ(doc.GetTable()->GetLastObjNum(), 5u);

  // Streams only: the dictionaries of a direct array stay direct.
  pdftest::ObjectPtr array = pdftest::Parse(
      "[<< /A 1 >> <</Length 1>>stream\nx\nendstream [<</Length 1>>stream\ny\nendstream]]");
  // With false as the last argument the dictionary and the inner array stay in place, while both
  // streams, the nested one too, move out as 6 and 7.
  doc.MakeObjectsIndirect(array.get(), true, false);
  EXPECT_EQ(Text(array.get()), "[<</A 1>> 6 0 R[ 7 0 R]]");
}

TEST(PdfDocument, FormXObjectsAreToldWithoutLoading) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Subtype /Form /Length 0 >> stream\nendstream");
  source.Add(2, "<< /Subtype /Image /Length 0 >> stream\nendstream");
  PdfDocument doc(&source);
  bool is_form = false;
  EXPECT_TRUE(doc.IsFormXObject(1, is_form));
  EXPECT_TRUE(is_form);
  // Still null after the question was answered, so the answer came from the source and the object
  // was not loaded for it.
  EXPECT_EQ(doc.GetTable()->GetLoadedObject(1), nullptr);
  // Once both objects are loaded, the same question must give matching answers; for 2 the flag
  // also has to change from true to false.
  doc.GetTable()->GetIndirectObject(1);
  doc.GetTable()->GetIndirectObject(2);
  EXPECT_TRUE(doc.IsFormXObject(1, is_form));
  EXPECT_TRUE(is_form);
  EXPECT_TRUE(doc.IsFormXObject(2, is_form));
  EXPECT_FALSE(is_form);

  PdfDocument new_doc;
  // Set to true first, so that the false below proves the call wrote the flag. A document without
  // a source answers "not a form" and still reports success.
  is_form = true;
  EXPECT_TRUE(new_doc.IsFormXObject(1, is_form));
  EXPECT_FALSE(is_form);
}

// Both modules add to the same two counters, so one document with both attached counts as 2.
int g_made = 0;
int g_released = 0;

class CountingPageModule : public PageModuleBase {
 public:
  void* CreateDocData(PdfDocument* doc) override {
    ++g_made;
    // Returns the document itself as its data, which lets the test recognise the pointer without
    // allocating anything.
    return doc;
  }
  void ClearDoc(PdfDocument*) override { ++g_released; }
};

class CountingRenderModule : public RenderModuleBase {
 public:
  void* CreateDocData(PdfDocument*) override {
    ++g_made;
    // The address serves as a recognisable token; DestroyDocData checks that the same pointer
    // comes back.
    return &g_made;
  }
  void DestroyDocData(void* data) override {
    EXPECT_EQ(data, &g_made);
    ++g_released;
  }
};

TEST(PdfDocument, ModulesAttachDataToEveryDocument) {
  pdftest::ModuleScope modules(false);
  // The modules must be in place before the document is constructed, as the test reads their data
  // straight after that.
  ModuleManager::Get()->SetPageModule(new CountingPageModule());
  ModuleManager::Get()->SetRenderModule(new CountingRenderModule());
  g_made = g_released = 0;
  {
    // The inner block ends the document's life before the released counter is read.
    PdfDocument doc;
    EXPECT_EQ(doc.GetPageModuleData(), &doc);
    EXPECT_EQ(doc.GetRenderModuleData(), &g_made);
    EXPECT_EQ(g_made, 2);
  }
  EXPECT_EQ(g_released, 2);
}

}  // namespace
