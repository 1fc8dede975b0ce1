/*
 * Checks how a table of numbered PDF objects loads, keeps, adds, deletes and copies them. Loading
 * tests give the table a source that maps object numbers to text, ask for objects by number, and
 * can read the source's parse counts to tell a stored answer from a second parse. Tests that build
 * their objects in code pass a null source, so numbers start at 1 and come from the table. An
 * added object belongs to the table from then on, which is why results of new are handed over and
 * not released by the tests.
 */
#include "pdf/core/pdf_object_table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/object_text_source.h"

using pdftest::ObjectPtr;
using pdftest::Text;
using pdftest::ToString;

namespace {

TEST(PdfObjectTable, LoadsOnDemandAndRaisesTheLastNumber) {
  kqtest::ObjectTextSource source;
  source.Add(3, "<< /A 1 >>");
  source.Add(57, "(fifty-seven)");
  source.Add(9, "endobj");  // nothing an object can start with
  // The source claims 40 although it also holds 57. The table starts from that claim and raises it
  // once 57 has really been loaded, so the next added object gets 58 and not 41, and cannot land
  // on a number in use.
  source.SetLastObjNum(40);
  PdfObjectTable table(&source);
  EXPECT_EQ(table.GetLastObjNum(), 40u);

  PdfObject* three = table.GetIndirectObject(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->GetObjNum(), 3u);
  EXPECT_FALSE(three->IsModified());
  // The same pointer and a parse count of 1 show that the second request is answered from the
  // table.
  EXPECT_EQ(table.GetIndirectObject(3), three);
  EXPECT_EQ(source.ParseCount(3), 1);

  EXPECT_EQ(table.GetIndirectObject(9), nullptr);
  EXPECT_EQ(table.GetIndirectObject(10), nullptr);
  EXPECT_EQ(table.GetLoadedObject(9), nullptr);
  EXPECT_EQ(table.GetLastObjNum(), 40u);

  ASSERT_NE(table.GetIndirectObject(57), nullptr);
  EXPECT_EQ(table.GetLastObjNum(), 57u);
  EXPECT_EQ(table.AddIndirectObject(new PdfNull()), 58u);
}

TEST(PdfObjectTable, NumberZeroIsNeverLoaded) {
  kqtest::ObjectTextSource source;
  // The source does have text for number 0, so the null below must come from the table itself. The
  // parse count of 0 shows that the source is not even asked.
  source.Add(0, "<< /Owned 1 >>");
  PdfObjectTable table(&source);
  EXPECT_EQ(table.GetIndirectObject(0), nullptr);
  EXPECT_EQ(table.GetIndirectType(0), 0);
  EXPECT_EQ(source.ParseCount(0), 0);
  // "0 0 R" reads as null.
  ObjectPtr reference = pdftest::Parse("0 0 R", &table);
  EXPECT_EQ(reference->GetDirect(), nullptr);
}

TEST(PdfObjectTable, AStreamWhoseLengthRefersToItselfIsRepaired) {
  kqtest::ObjectTextSource source;
  // The Length can't be resolved, since object 5 is still being parsed when it is needed. The size
  // then comes from the data up to endstream, newline included: "abc" and the newline make 4
  // bytes.
  source.Add(5, "<< /Length 5 0 R >> stream\nabc\nendstream");
  // 6 and 7 need each other's Length.
  source.Add(6, "<< /Length 7 0 R >> stream\nsix\nendstream");
  source.Add(7, "<< /Length 6 0 R >> stream\nseven\nendstream");
  PdfObjectTable table(&source);
  // 7 takes part through the Length of 6. It is left out of the loop because its data is longer
  // than the 4 bytes expected here.
  for (uint32_t objnum : {5u, 6u}) {
    PdfObject* object = table.GetIndirectObject(objnum);
    ASSERT_NE(object, nullptr) << objnum;
    ASSERT_NE(object->AsStream(), nullptr) << objnum;
    EXPECT_EQ(object->AsStream()->GetRawSize(), 4u) << objnum;
  }
  const PdfStream* five = table.GetIndirectObject(5)->AsStream();
  EXPECT_EQ(ToString(five->GetInMemoryData(), five->GetRawSize()), "abc\n");
  // After the repair the dictionary's Length reads as the real size. The single parse shows that
  // the request for 5 made from within its own parsing did not start another one.
  EXPECT_EQ(five->GetDict()->GetInteger("Length"), 4);
  EXPECT_EQ(source.ParseCount(5), 1);
}

// A source whose every object needs the next one while it is parsed.
class ChainSource : public kqtest::ObjectTextSource {
 public:
  // Asks for the following number before returning its own object, so one request recurses until
  // the table refuses to go deeper; the source sets no end itself. The nested result is ignored,
  // so an object is still returned when the one after it was refused.
  PdfObject* ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                 PdfParseContext*) override {
    ++parses_;
    table->GetIndirectObject(objnum + 1);
    return new PdfNumber(static_cast<int32_t>(objnum));
  }
  int parses_ = 0;
};

TEST(PdfObjectTable, LoadsThatNeedLoadsAreBounded) {
  ChainSource source;
  PdfObjectTable table(&source);
  ASSERT_NE(table.GetIndirectObject(1), nullptr);
  // A request for 1 nests the parsing of 1, 2, 3 and so on up to the limit. The next number is
  // refused before the source is called, hence exactly kMaxNestedLoads parses, and the objects
  // below the refused one are still stored.
  EXPECT_EQ(source.parses_, PdfObjectTable::kMaxNestedLoads);
  EXPECT_NE(table.GetLoadedObject(PdfObjectTable::kMaxNestedLoads), nullptr);
  EXPECT_EQ(table.GetLoadedObject(PdfObjectTable::kMaxNestedLoads + 1), nullptr);
}

TEST(PdfObjectTable, ThreadsLoadingTheSameObjectsGetEachOnce) {
  kqtest::ObjectTextSource source;
  const uint32_t kObjects = 293;  // a prime: every order below visits all
  for (uint32_t n = 1; n <= kObjects; ++n) {
    // Next forms a ring: 1 refers to 2, and 293 refers to 293 % 293 + 1 = 1.
    source.Add(n, "<< /N " + std::to_string(n) + " /Next " + std::to_string(n % kObjects + 1) +
                      " 0 R >>");
  }
  PdfObjectTable table(&source);
  // Sized before the threads start, and each thread writes to its own row, so the results need no
  // lock. Slot 0 stays unused because the numbers begin at 1.
  std::vector<std::vector<PdfObject*>> seen(8, std::vector<PdfObject*>(kObjects + 1));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // The strides 1, 3, 5 up to 15 share no factor with 293, so 293 steps meet every number
      // once. Thread 1 begins at 37 % 293 + 1 = 38 and goes on to 41, 44 and so on.
      for (uint32_t i = 0; i < kObjects; ++i) {
        // Each thread walks the numbers in its own order.
        const uint32_t n = (i * (2 * t + 1) + t * 37) % kObjects + 1;
        PdfObject* object = table.GetIndirectObject(n);
        seen[t][n] = object;
        // Following a reference enters the table again.
        const PdfDictionary* next = object->AsDictionary()->GetDict("Next");
        EXPECT_EQ(next->GetInteger("N"), static_cast<int32_t>(n % kObjects + 1));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight threads asked for each number, both directly and through Next, yet there was one parse
  // and they all hold the same pointer.
  for (uint32_t n = 1; n <= kObjects; ++n) {
    EXPECT_EQ(source.ParseCount(n), 1) << n;
    for (int t = 1; t < 8; ++t) ASSERT_EQ(seen[t][n], seen[0][n]) << n;
    EXPECT_EQ(seen[0][n]->AsDictionary()->GetInteger("N"), static_cast<int32_t>(n));
  }
}

TEST(PdfObjectTable, AddingAndDeleting) {
  PdfObjectTable table(nullptr);
  auto* first = new PdfDictionary();
  EXPECT_EQ(table.AddIndirectObject(first), 1u);
  // Adding marks an object as modified, whereas loading from a source leaves the flag clear.
  EXPECT_TRUE(first->IsModified());
  EXPECT_EQ(table.AddIndirectObject(first), 1u);  // keeps its number
  EXPECT_EQ(table.AddIndirectObject(new PdfArray()), 2u);
  EXPECT_EQ(table.GetIndirectObject(2)->type(), kPdfArray);
  EXPECT_EQ(table.GetIndirectType(1), kPdfDictionary);
  EXPECT_EQ(table.GetIndirectType(3), 0);
  // 77 was never given out, so deleting it does nothing. Number 2 is not reused either: the next
  // object gets 3.
  table.DeleteIndirectObject(2);
  table.DeleteIndirectObject(77);
  EXPECT_EQ(table.GetIndirectObject(2), nullptr);
  EXPECT_EQ(table.AddIndirectObject(new PdfNull()), 3u);

  // Members of held objects: direct ones belong to their container, indirect
  // ones to the table (the leak checker watches the teardown).
  first->SetAt("Direct", new PdfArray());
  // Object 3 ends up in two containers as well as in the table and must still be freed once. Ref
  // points back at its own holder, which must not keep the teardown from ending.
  first->GetArray("Direct")->Add(table.GetIndirectObject(3));
  first->SetAt("Indirect", table.GetIndirectObject(3));
  first->SetAtReference("Ref", &table, 1);
}

// A run of objects that hold each other as members goes at once (the
// sanitizer watches that none is looked at once freed); its numbers are
// not given out again.
TEST(PdfObjectTable, DeletingARunOfObjects) {
  PdfObjectTable table(nullptr);
  auto* kept = new PdfDictionary();
  table.AddIndirectObject(kept);
  auto* member = new PdfDictionary();
  auto* holder = new PdfArray();
  holder->Add(member);
  holder->Add(new PdfArray());
  ASSERT_EQ(table.AddIndirectObject(member), 2u);  // numbered before its holder
  ASSERT_EQ(table.AddIndirectObject(holder), 3u);
  // Closes a cycle: 3 holds 2 as an element and 2 holds 3 under Back, so neither can be freed by
  // simply walking down from the other.
  member->SetAt("Back", holder);
  kept->SetAtReference("Gone", &table, 2);
  ASSERT_EQ(table.AddIndirectObject(new PdfNumber(int32_t{4})), 4u);

  // The range runs past the last number, 4, and the numbers that don't exist are passed over.
  // Object 1 lies outside it and stays, but its reference to 2 now reads as null.
  table.DeleteIndirectObjects(2, 9);
  EXPECT_EQ(table.GetLoadedObject(1), kept);
  for (uint32_t objnum = 2; objnum <= 4; ++objnum) {
    EXPECT_EQ(table.GetLoadedObject(objnum), nullptr) << objnum;
  }
  EXPECT_EQ(kept->GetElementValue("Gone"), nullptr);
  EXPECT_EQ(table.GetLastObjNum(), 4u);
  EXPECT_EQ(table.AddIndirectObject(new PdfNull()), 5u);
}

// A table far larger than its first bucket array keeps every object under
// its number, and every deletion, while its map is moved into larger ones.
TEST(PdfObjectTable, ManyObjectsStayFound) {
  PdfObjectTable table(nullptr);
  constexpr uint32_t kObjects = 20000;
  std::vector<PdfObject*> added;
  for (uint32_t n = 1; n <= kObjects; ++n) {
    added.push_back(new PdfNumber(int32_t(n)));
    ASSERT_EQ(table.AddIndirectObject(added.back()), n);
  }
  // The counter is signed because it steps below zero: 20000, 19993 and so on to 1, then -6, which
  // ends the loop. An unsigned one would wrap to a huge value and go on.
  for (int64_t n = kObjects; n >= 1; n -= 7) table.DeleteIndirectObject(uint32_t(n));
  for (uint32_t n = 1; n <= kObjects; ++n) {
    PdfObject* found = table.GetLoadedObject(n);
    if ((kObjects - n) % 7 == 0) {
      EXPECT_EQ(found, nullptr) << n;
    } else {
      EXPECT_EQ(found, added[n - 1]) << n;
    }
  }
}

TEST(PdfObjectTable, TypesWithoutBuildingObjects) {
  kqtest::ObjectTextSource source;
  source.Add(1, "<< /Length 3 >> stream\nabc\nendstream");
  source.Add(2, "[1 2 3]");
  PdfObjectTable table(&source);
  // Without loading, a stream reports the type of the dictionary it starts with. The loaded-object
  // checks below confirm that asking for a type stores nothing.
  EXPECT_EQ(table.GetIndirectType(1), kPdfDictionary);
  EXPECT_EQ(table.GetIndirectType(2), kPdfArray);
  EXPECT_EQ(table.GetIndirectType(8), 0);
  EXPECT_EQ(table.GetLoadedObject(1), nullptr);
  EXPECT_EQ(table.GetLoadedObject(2), nullptr);
}

TEST(PdfObjectTable, ImportCopiesObjectsThatReferToEachOther) {
  kqtest::ObjectTextSource other_source;
  other_source.Add(1, "<< /Name (one) /Next 2 0 R /Self 1 0 R >>");
  other_source.Add(2, "<< /Name (two) /Back 1 0 R /Gone 99 0 R /Data 3 0 R >>");
  other_source.Add(3, "<< /Length 4 >> stream\ndata\nendstream");
  PdfObjectTable other(&other_source);

  PdfObjectTable table(nullptr);
  // These take 1 to 3, so the imported objects get 4 to 6 and a number carried over from the other
  // table can't pass for a translated one.
  for (int i = 0; i < 3; ++i) table.AddIndirectObject(new PdfNull());
  // Maps an object number in the other table to its number in this one, both cast to pointers. It
  // is shared by the imports below, so an object already copied is found again.
  PtrToPtrMap numbers(10);
  ObjectPtr reference(new PdfReference(&other, 1));
  PdfObject* one = table.ImportObject(reference.get(), numbers);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetObjNum(), 4u);
  EXPECT_EQ(table.GetLastObjNum(), 6u);

  const PdfDictionary* one_dict = one->AsDictionary();
  // Self needs the new number of an object whose copy is still being made, and the copied
  // reference must look it up in the new table, not the old one.
  EXPECT_EQ(one_dict->GetElement("Self")->AsReference()->GetRefObjNum(), 4u);
  EXPECT_EQ(one_dict->GetElement("Self")->AsReference()->GetTable(), &table);
  const PdfDictionary* two = one_dict->GetDict("Next");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetString("Name"), "two");
  EXPECT_EQ(two->GetDict("Back"), one_dict);
  // 99 does not exist in the other table. The copy refers to 0 instead of keeping 99, which could
  // later name an unrelated object here.
  EXPECT_EQ(two->GetElement("Gone")->AsReference()->GetRefObjNum(), 0u);  // reads as null
  EXPECT_EQ(two->GetElementValue("Gone"), nullptr);
  const PdfStream* data = two->GetStream("Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ToString(data->GetInMemoryData(), data->GetRawSize()), "data");

  void* mapped = nullptr;
  ASSERT_TRUE(numbers.Lookup(reinterpret_cast<void*>(uintptr_t{2}), mapped));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(mapped), two->GetObjNum());

  // Importing again reuses the numbers already in the map.
  PdfObject* again = table.ImportObject(other.GetIndirectObject(2), numbers);
  EXPECT_EQ(again->AsDictionary()->GetElement("Back")->AsReference()->GetRefObjNum(), 4u);
  EXPECT_EQ(table.ImportObject(nullptr, numbers), nullptr);
}

TEST(PdfObjectTable, ReloadsStreamsWhoseDataStaysInTheFile) {
  kqtest::ObjectTextSource source;
  PdfObjectTable table(&source);
  const std::string bytes = "abc";
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(bytes.data()), 3);
  // One stream reads from a file and the next holds its data in memory. The reload count of 1
  // shows that the second is passed over.
  table.AddIndirectObject(new PdfStream(file, nullptr, 0, 3, new PdfDictionary(), 0));
  table.AddIndirectObject(new PdfStream(nullptr, 0, new PdfDictionary()));
  table.ReloadFileStreams();
  EXPECT_EQ(source.ReloadCount(), 1);
  // The table outlives the Release below, so the file-backed stream is deleted by hand first and
  // doesn't outlast the test's hold on its file.
  table.DeleteIndirectObject(1);
  file->Release();
}

}  // namespace
