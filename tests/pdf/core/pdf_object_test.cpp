/*
 * Exercises PDF objects and trees of them: reading values with conversion, editing, tracking
 * modification, comparing, cloning, and reporting failed allocations. Direct trees are parsed from
 * short text, while a table over a text source is used where references or object numbers matter.
 * Many results are checked by writing the tree back to text. An ObjectPtr frees a direct object
 * when it goes out of scope, but an object numbered by a table is left to that table. The failure
 * tests swap in a failing allocator just around the call under test, so setup and checks run with
 * the normal one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/memory_manager.h"
#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_objects.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/memory_guard.h"
#include "tests/support/object_text_source.h"

using pdftest::ObjectPtr;
using pdftest::Parse;
using pdftest::Text;

namespace {

TEST(PdfObject, GettersFollowTheirRules) {
  // One row of the table below: the text to parse, the getter to apply, and its result as a
  // string, so that values of different types share one comparison.
  struct Case {
    const char* text;
    std::function<std::string(const PdfObject*)> get;
    std::string expected;
  };
  // Prints in the order left, right, bottom, top, while a PDF array holds left, bottom, right,
  // top. That is why [0 0 612 792] is expected as "0 612 0 792".
  const auto rect = [](const PdfObject* o) {
    const FloatRect r = o->AsArray()->GetRect();
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g", r.left, r.right, r.bottom, r.top);
    return std::string(text);
  };
  const auto matrix = [](const PdfObject* o) {
    const Matrix m = o->AsArray()->GetMatrix();
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g", m.a, m.b, m.c, m.d, m.e, m.f);
    return std::string(text);
  };
  const auto integer = [](const PdfObject* o) { return std::to_string(o->GetInteger()); };
  const auto number = [](const PdfObject* o) { return std::to_string(o->GetNumber()); };
  const auto string = [](const PdfObject* o) { return std::string(o->GetString().GetCStr()); };
  // The default passed is true, so "default" appears whenever the getter does not find a boolean
  // false. A /K true would print it too.
  const auto flag = [](const PdfObject* o) {
    return std::string(o->AsDictionary()->GetBoolean("K", true) ? "default" : "false");
  };
  // A rectangle needs exactly four elements and a matrix exactly six; with a different count the
  // results are an all-zero rectangle and the identity matrix. Reals are cut toward zero as
  // integers, so -2.9 gives -2 and not -3. A string such as (7) is not read as a number, although
  // numbers, booleans and names can be read as strings.
  const Case cases[] = {
      {"[0 0 612 792]", rect, "0 612 0 792"},  // left right bottom top
      {"[1 2 3]", rect, "0 0 0 0"},
      {"[1 2 3 4 5]", rect, "0 0 0 0"},
      {"[1 2 3 4 5 6]", matrix, "1 2 3 4 5 6"},
      {"[1 2 3 4 5]", matrix, "1 0 0 1 0 0"},
      {"[1 2 3 4 5 6 7]", matrix, "1 0 0 1 0 0"},
      {"2.9", integer, "2"},
      {"-2.9", integer, "-2"},
      {"9999999999.0", integer, "2147483647"},  // saturated, not undefined
      {"true", integer, "1"},
      {"(7)", integer, "0"},
      {"7", number, "7.000000"},
      {"-.5", number, "-0.500000"},
      {"/Name", number, "0.000000"},
      {"-17", string, "-17"},
      {"0.25", string, "0.25"},
      {"false", string, "false"},
      {"/A#20B", string, "A B"},
      {"[1]", string, ""},
      {"<< /K 1 >>", flag, "default"},  // an integer is not a boolean
      {"<< /K false >>", flag, "false"},
      {"<< >>", flag, "default"},
  };
  for (const Case& c : cases) {
    ObjectPtr object = Parse(c.text);
    ASSERT_TRUE(object) << c.text;
    EXPECT_EQ(c.get(object.get()), c.expected) << c.text;
  }
}

TEST(PdfObject, SetAtRectWritesRealNumbersInPdfOrder) {
  ObjectPtr dict(new PdfDictionary());
  // The arguments are left, right, bottom, top, but the array is written as left, bottom, right,
  // top. Reading it back must undo this reordering, so right is 612 and top 792 again.
  dict->AsDictionary()->SetAtRect("MediaBox", FloatRect(0, 612, 0, 792));
  EXPECT_EQ(Text(dict.get()), "<</MediaBox[ 0 0 612 792]>>");
  const PdfObject* box = dict->AsDictionary()->GetElement("MediaBox");
  // Element 2 prints as 612 without a decimal point, so the text alone would not show that it is
  // stored as a real.
  EXPECT_FALSE(box->AsArray()->GetElement(2)->AsNumber()->IsInteger());
  const FloatRect read = dict->AsDictionary()->GetRect("MediaBox");
  EXPECT_EQ(read.right, 612);
  EXPECT_EQ(read.top, 792);
}

// The objects of one small document: 1 holds 2 inside direct containers.
class PdfObjectTreeTest : public ::testing::Test {
 protected:
  // Loads both objects up front, so the tests begin with them in the table and with clear modified
  // flags.
  void SetUp() override {
    source_.Add(1, "<< /Kids [ << /Leaf 1 >> ] /Ref 2 0 R >>");
    source_.Add(2, "<< /Value 7 >>");
    for (PdfObject* object : {table_.GetIndirectObject(1), table_.GetIndirectObject(2)}) {
      ASSERT_NE(object, nullptr);
    }
  }

  // Declared before the table that is given its address: members are built in this order and
  // destroyed in reverse, so the source outlives the table.
  kqtest::ObjectTextSource source_;
  PdfObjectTable table_{&source_};
};

TEST_F(PdfObjectTreeTest, ModifiedFlagStandsOnTheOutermostContainer) {
  PdfDictionary* top = table_.GetIndirectObject(1)->AsDictionary();
  PdfDictionary* leaf = top->GetArray("Kids")->GetDict(0u);
  EXPECT_FALSE(top->IsModified());  // cleared when loaded
  // The leaf sits in an array inside object 1 and neither has a number, so the change is recorded
  // on object 1, the one written as a whole. Object 2 is merely referred to, not contained, and
  // stays unmarked.
  leaf->SetAtInteger("Leaf", 2);
  EXPECT_TRUE(top->IsModified());
  EXPECT_FALSE(table_.GetIndirectObject(2)->IsModified());

  top->ClearModified();
  leaf->ClearModified();
  PdfObject* same = leaf->GetElement("Leaf");
  // The old and the new value are the same object here. Releasing the old one before storing would
  // leave the key pointing at freed memory, so the setter has to notice this, and the 2 must still
  // be readable afterwards.
  leaf->SetAt("Leaf", same);  // the value already there: nothing changes
  EXPECT_FALSE(top->IsModified());
  EXPECT_FALSE(leaf->IsModified());
  EXPECT_EQ(leaf->GetInteger("Leaf"), 2);
}

// Indirect objects may sit in containers too; the writer still looks at
// each on its own, so a change marks the first indirect object on the way.
TEST(PdfObject, ModifiedFlagStopsAtIndirectObjects) {
  PdfObjectTable table(nullptr);
  auto* holder = new PdfDictionary();
  auto* member = new PdfDictionary();
  table.AddIndirectObject(holder);
  table.AddIndirectObject(member);
  // Both dictionaries have numbers and become each other's container. The search for the object to
  // mark ends at the member itself, since it is indirect, so it never goes round the cycle and the
  // holder stays clean.
  holder->SetAt("Member", member);  // its container is now the holder
  member->SetAt("Back", holder);    // and the other way round
  holder->ClearModified();
  member->ClearModified();

  member->SetAtInteger("N", 1);  // a cycle of containers still ends
  EXPECT_TRUE(member->IsModified());
  EXPECT_FALSE(holder->IsModified());

  // Objects inserted or set into an array are its members like added ones.
  auto* array = new PdfArray();
  holder->SetAt("Array", array);
  // The array goes from [1] to a dictionary and 1 by the insertion, then SetAt replaces the 1. Its
  // two dictionaries have thus come in by different calls, and a change in either must climb
  // through the array to the holder.
  array->AddNumber(1);
  array->InsertAt(0, new PdfDictionary());
  array->SetAt(1, new PdfDictionary());
  holder->ClearModified();
  for (uint32_t i : {0u, 1u}) {
    array->GetDict(i)->SetAtInteger("N", 2);
    EXPECT_TRUE(holder->IsModified()) << i;
    EXPECT_FALSE(array->GetDict(i)->IsModified()) << i;
    // Cleared after each turn, or the mark left by the first dictionary would hide a missing one
    // from the second.
    holder->ClearModified();
  }
}

TEST_F(PdfObjectTreeTest, AMemberMadeIndirectIsWrittenWithItsContainer) {
  PdfDictionary* top = table_.GetIndirectObject(1)->AsDictionary();
  PdfDictionary* leaf = top->GetArray("Kids")->GetDict(0u);
  // The leaf was written inline as part of object 1. With a number of its own, its place in the
  // array is written as a reference, which changes the text of object 1 too.
  const uint32_t objnum = table_.AddIndirectObject(leaf);
  // The container now refers to the member: both must be written again.
  EXPECT_TRUE(top->IsModified());
  EXPECT_TRUE(leaf->IsModified());
  EXPECT_EQ(Text(top), "<</Kids[ " + std::to_string(objnum) + " 0 R]/Ref 2 0 R >>");

  top->ClearModified();
  leaf->ClearModified();
  leaf->SetAtInteger("Leaf", 2);  // a later change is the member's own
  EXPECT_TRUE(leaf->IsModified());
  EXPECT_FALSE(top->IsModified());
}

TEST_F(PdfObjectTreeTest, ReleaseLeavesIndirectMembersToTheirTable) {
  PdfObject* indirect = table_.GetIndirectObject(2);
  auto* array = new PdfArray();
  // Object 2 is now an element of this array and an entry of the table at the same time. The array
  // has no number, so the test itself must release it, and this must leave the table's object
  // usable.
  array->Add(indirect);
  array->AddNumber(3);
  PdfObject::Release(array);  // frees the number, not object 2
  EXPECT_EQ(table_.GetIndirectObject(2), indirect);
  EXPECT_EQ(indirect->AsDictionary()->GetInteger("Value"), 7);
  PdfObject::Release(indirect);  // indirect: ignored
  EXPECT_EQ(table_.GetIndirectObject(2)->AsDictionary()->GetInteger("Value"), 7);
}

TEST_F(PdfObjectTreeTest, CloneAndIsIdenticalOfNestedTrees) {
  const PdfObject* original = table_.GetIndirectObject(1);
  // With false, references are copied as references; with true, as further down, they are replaced
  // by copies of what they refer to. The copy is detached: no number, no container and a clear
  // modified flag.
  ObjectPtr copy(original->Clone(false));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetObjNum(), 0u);
  EXPECT_EQ(copy->GetContainer(), nullptr);
  EXPECT_FALSE(copy->IsModified());
  EXPECT_EQ(Text(copy.get()), Text(original));
  EXPECT_TRUE(copy->IsIdentical(original));
  EXPECT_TRUE(original->IsIdentical(copy.get()));
  // References stay references in the copy.
  EXPECT_EQ(copy->AsDictionary()->GetElement("Ref")->type(), kPdfReference);

  // If the copy shared its leaf with the original, both would change together and still compare as
  // identical. The mismatch shows that nested containers are copied too.
  copy->AsDictionary()->GetArray("Kids")->GetDict(0u)->SetAtInteger("Leaf", 5);
  EXPECT_FALSE(copy->IsIdentical(original));

  // A reference on one side is followed; on both sides numbers compare.
  ObjectPtr reference(new PdfReference(&table_, 2));
  ObjectPtr value = Parse("<< /Value 7 >>");
  EXPECT_TRUE(reference->IsIdentical(value.get()));
  EXPECT_TRUE(value->IsIdentical(reference.get()));
  // The fixture has no object 3. Two references are compared by number without being followed, so
  // 2 against 3 is already a mismatch.
  ObjectPtr other_reference(new PdfReference(&table_, 3));
  EXPECT_FALSE(reference->IsIdentical(other_reference.get()));
  EXPECT_FALSE(reference->IsIdentical(nullptr));

  // Integer 1 and real 1.0 differ; so do counts.
  EXPECT_FALSE(Parse("1")->IsIdentical(Parse("1.0").get()));
  EXPECT_FALSE(Parse("[1 2]")->IsIdentical(Parse("[1 2 3]").get()));
  EXPECT_FALSE(Parse("<</A 1>>")->IsIdentical(Parse("<</A 1/B 2>>").get()));
  // Entries are matched by key, so their order plays no part.
  EXPECT_TRUE(Parse("<</A 1/B 2>>")->IsIdentical(Parse("<</B 2/A 1>>").get()));

  ObjectPtr followed(reference->Clone(true));
  EXPECT_EQ(Text(followed.get()), "<</Value 7>>");
}

TEST(PdfObject, ReferenceChainsEndAndCyclesGiveTheMismatchResult) {
  kqtest::ObjectTextSource source;
  // Loading these is harmless, since a reference is parsed without its target. It is following
  // them that would never end.
  source.Add(5, "5 0 R");  // refers to itself
  source.Add(6, "7 0 R");  // 6 -> 7 -> 6
  source.Add(7, "6 0 R");
  // 10 -> 11 -> ... -> 39 -> 40 (a number): 30 links
  for (uint32_t n = 10; n < 40; ++n) source.Add(n, std::to_string(n + 1) + " 0 R");
  source.Add(40, "<< /N 42 >>");
  // 100 -> ... -> 140: 40 links, past the limit
  for (uint32_t n = 100; n < 140; ++n) source.Add(n, std::to_string(n + 1) + " 0 R");
  source.Add(140, "42");
  PdfObjectTable table(&source);

  // From 5 and 6 no value can ever be reached. From 100 there is a 42 at the end, but 40 links
  // away, so the getters must give up and return the same results as for a value of the wrong
  // type, and not the 42.
  for (uint32_t start : {5u, 6u, 100u}) {
    SCOPED_TRACE(start);
    ObjectPtr reference(new PdfReference(&table, start));
    EXPECT_EQ(reference->GetNumber(), 0);
    EXPECT_EQ(reference->GetInteger(), 0);
    EXPECT_EQ(reference->GetString(), "");
    EXPECT_EQ(reference->GetDict(), nullptr);
    EXPECT_FALSE(reference->IsIdentical(Parse("42").get()));
    EXPECT_EQ(reference->Clone(true), nullptr);
    EXPECT_EQ(reference->GetType(), kPdfReference);
  }
  // Thirty links lie within the limit, so this chain does reach the dictionary at 40, both for the
  // getters and for the comparison.
  ObjectPtr reference(new PdfReference(&table, 10));
  ASSERT_NE(reference->GetDict(), nullptr);
  EXPECT_EQ(reference->GetDict()->GetInteger("N"), 42);
  EXPECT_TRUE(reference->IsIdentical(Parse("<</N 42>>").get()));

  // Arrays that hold themselves at different depths: comparing them follows
  // a reference on one side or the other at every step.
  source.Add(50, "[[50 0 R]]");
  source.Add(51, "[[[51 0 R]]]");
  // 50 comes back to itself after 2 levels and 51 after 3, so no level before the sixth has a
  // reference on both sides, where the numbers could settle the matter. Until then the comparison
  // keeps following one side, and it has to end with false.
  EXPECT_FALSE(table.GetIndirectObject(50)->IsIdentical(table.GetIndirectObject(51)));
}

TEST(PdfObject, StreamsInFilesAreNeverIdentical) {
  const std::string file_text = "0123456789";
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(file_text.data()), 10);
  ObjectPtr a(new PdfStream(file, nullptr, 0, 10, new PdfDictionary(), 0));
  ObjectPtr b(new PdfStream(file, nullptr, 0, 10, new PdfDictionary(), 0));
  // Both streams cover the same ten bytes of the same file, yet they don't compare as identical.
  // Contents decide just for data held in memory, as with c, d and e below.
  EXPECT_FALSE(a->IsIdentical(b.get()));
  EXPECT_EQ(a->AsStream()->GetDict()->GetInteger("Length"), 10);  // given Length = size

  // Copies the text without its terminating zero into a block from the memory manager. The stream
  // takes the block over, so a literal or a stack array could not be passed directly.
  auto block = [](const char* text) {
    auto* data = static_cast<uint8_t*>(MemAlloc(std::strlen(text)));
    std::memcpy(data, text, std::strlen(text));
    return data;
  };
  // The stream takes over the dictionary as well. Without release() the temporary ObjectPtr would
  // free it at the end of this statement.
  ObjectPtr c(new PdfStream(block("abc"), 3, Parse("<</Length 3>>").release()->AsDictionary()));
  ObjectPtr d(new PdfStream(block("abc"), 3, Parse("<</Length 3>>").release()->AsDictionary()));
  ObjectPtr e(new PdfStream(block("abd"), 3, Parse("<</Length 3>>").release()->AsDictionary()));
  EXPECT_TRUE(c->IsIdentical(d.get()));
  EXPECT_FALSE(c->IsIdentical(e.get()));

  uint8_t buffer[4] = {};
  // The offset counts from the start of the stream's data: 4 bytes from 6 end exactly at its size
  // of 10.
  EXPECT_TRUE(a->AsStream()->ReadRawData(6, buffer, 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
  // An in-memory stream has no file to read from.
  EXPECT_FALSE(c->AsStream()->ReadRawData(0, buffer, 1));
  // Cloning a file-backed stream copies its data into memory.
  ObjectPtr copy(a->Clone(false));
  EXPECT_TRUE(copy->AsStream()->IsMemoryBased());
  EXPECT_EQ(pdftest::ToString(copy->AsStream()->GetInMemoryData(), copy->AsStream()->GetRawSize()),
            "0123456789");
  // Both file-backed streams go before the file is released. The copy may stay, since its data is
  // in memory and it no longer needs the file.
  a.reset();
  b.reset();
  file->Release();
}

TEST(PdfObject, DictionaryEditing) {
  ObjectPtr object = Parse("<< /A 1 /B (two) /A 3 >>");
  PdfDictionary* dict = object->AsDictionary();
  // A repeated key keeps both entries, and both are counted.
  EXPECT_EQ(dict->GetCount(), 3);
  EXPECT_EQ(dict->GetInteger("A"), 1);  // the first of a repeated key

  // The value moves into the first A entry, in place of the 1, and the B entry goes. What remains
  // is A (two) and the second A 3, which stays hidden until the first is removed below.
  dict->ReplaceKey("B", "A");  // the value under A is released
  EXPECT_EQ(dict->GetString("A"), "two");
  EXPECT_FALSE(dict->KeyExist("B"));
  // With no entry under the old key there is nothing to move, so the new key is not created
  // either.
  dict->ReplaceKey("Missing", "C");
  EXPECT_FALSE(dict->KeyExist("C"));

  dict->SetAt("A", nullptr);            // removes the key
  EXPECT_EQ(dict->GetInteger("A"), 3);  // the repeated entry shows now
  dict->RemoveAt("A");
  EXPECT_EQ(dict->GetCount(), 0);

  dict->SetAtName("Type", "Page");
  dict->SetAtString("Title", "x");
  dict->SetAtNumber("Scale", 1.5f);
  EXPECT_EQ(dict->GetIntegerWithDefault("Missing", -4), -4);
  EXPECT_EQ(Text(dict), "<</Type/Page/Title(x)/Scale 1.5>>");
  int32_t position = dict->GetStartPosition();
  ByteString key;
  EXPECT_EQ(dict->GetNextElement(position, key)->GetString(), "Page");
  EXPECT_EQ(key, "Type");
  // Position 0 stands for no entry, so the walk gives null instead of starting again at the first
  // key.
  position = 0;
  EXPECT_EQ(dict->GetNextElement(position, key), nullptr);
}

TEST(PdfObject, ArrayEditing) {
  ObjectPtr object = Parse("[1 2 3]");
  PdfArray* array = object->AsArray();
  // Step by step: [1 9 2 3] after the insertion, [/N 9 2 3] after SetAt, [/N 9 2] after the
  // removal at index 3. The indexes refer to the array as it is at that moment, not to the parsed
  // one.
  array->InsertAt(1, new PdfNumber(9));
  array->SetAt(0, new PdfName("N"));
  array->RemoveAt(3);
  // A value that SetAt does not store is not taken over, so the ObjectPtr keeps it and frees it.
  // Passing a bare new here would leak.
  ObjectPtr unused(new PdfNull());
  array->SetAt(7, unused.get());  // past the end: nothing
  array->RemoveAt(7);
  array->AddString("s");
  EXPECT_EQ(Text(array), "[/N 9 2(s)]");
  // Reading past the end is allowed and gives null, 0 or an empty string.
  EXPECT_EQ(array->GetElement(9), nullptr);
  EXPECT_EQ(array->GetInteger(9), 0);
  EXPECT_EQ(array->GetString(9), "");
}

// A value that cannot be allocated is reported, and the key is then absent
// (the old value under it is gone as well); a rectangle short of a side is
// not stored. An element that cannot be allocated is not appended.
TEST(PdfObject, SettersReportAValueThatCannotBeAllocated) {
  struct Case {
    const char* what;
    int objects;  // that the setter allocates
    std::function<bool(PdfDictionary*)> set;
    // The text expected after the failure. By default Key is gone, because the setter has already
    // dropped /Old; the array row never touches Key and so gives its own text.
    const char* left = "<</List[ 1 2]>>";
  };
  const Case cases[] = {
      {"integer", 1, [](PdfDictionary* d) { return d->SetAtInteger("Key", 7); }},
      {"name", 1, [](PdfDictionary* d) { return d->SetAtName("Key", "N"); }},
      {"string", 1, [](PdfDictionary* d) { return d->SetAtString("Key", "s"); }},
      {"reference", 1, [](PdfDictionary* d) { return d->SetAtReference("Key", nullptr, 5); }},
      {"number", 1, [](PdfDictionary* d) { return d->SetAtNumber("Key", 1.5f); }},
      {"rect", 5, [](PdfDictionary* d) { return d->SetAtRect("Key", FloatRect(0, 612, 0, 792)); }},
      {"array element", 1, [](PdfDictionary* d) { return d->GetArray("List")->AddNumber(3); },
       "<</Key/Old/List[ 1 2]>>"},
  };
  for (const Case& c : cases) {
    // Fails one allocation per pass. A rectangle needs five objects, the array and its four
    // numbers, so it takes five passes, and in none of them may a partly filled array be left
    // under Key.
    for (int failing = 0; failing < c.objects; ++failing) {
      SCOPED_TRACE(std::string(c.what) + ", object " + std::to_string(failing));
      // Parsed before the guard is in place, so the objects of the starting dictionary don't count
      // toward the one that is to fail.
      ObjectPtr object = Parse("<< /Key /Old /List [1 2] >>");
      PdfDictionary* dict = object->AsDictionary();
      kqtest::FailingAllocator failing_allocator;
      // Limits the failure to blocks tagged as PDF objects, counted from 0, so other requests,
      // such as those for string data, neither fail nor shift the count.
      failing_allocator.fail_tag = kPdfObjectTag;
      failing_allocator.fail_tagged_only = failing;
      bool stored = true;
      {
        // The guard's block ends before the checks, so that writing the dictionary to text uses
        // the normal manager. The allocator is declared outside it because its counters are read
        // afterwards.
        const kqtest::MemoryManagerGuard guard(failing_allocator.table());
        stored = c.set(dict);
      }
      EXPECT_FALSE(stored);
      // Shows that the chosen allocation was really reached. Without this check a pass with too
      // high an index would test nothing.
      EXPECT_EQ(failing_allocator.failures, 1);
      EXPECT_EQ(Text(dict), c.left);
    }
  }
}

// A copy that would miss a member is not made at all.
TEST(PdfObject, CloneThatCannotAllocateAMemberGivesNull) {
  ObjectPtr object = Parse("<< /A [1 << /B (two) >>] /C 3 >>");
  // The copy has six objects: the outer dictionary, the array, 1, the inner dictionary, (two) and
  // 3.
  for (int failing = 0; failing < 6; ++failing) {  // each object of the copy
    SCOPED_TRACE(failing);
    kqtest::FailingAllocator failing_allocator;
    failing_allocator.fail_tag = kPdfObjectTag;
    failing_allocator.fail_tagged_only = failing;
    PdfObject* copy = nullptr;
    {
      const kqtest::MemoryManagerGuard guard(failing_allocator.table());
      copy = object->Clone(false);
      // Released while the guard still stands, so a copy made against expectation would go back to
      // the allocator it came from. In the expected case this passes null, which Release accepts.
      PdfObject::Release(copy);
    }
    EXPECT_EQ(copy, nullptr);
    // The members copied before the failure must have been freed again, not just dropped.
    EXPECT_EQ(failing_allocator.live_blocks, 0);
  }
  // The failed attempts must leave the original as it was: a copy without a failure still has the
  // same text.
  ObjectPtr whole(object->Clone(false));
  EXPECT_EQ(Text(whole.get()), Text(object.get()));
}

TEST(PdfObject, StreamDataChanges) {
  ObjectPtr object(new PdfStream(
      nullptr, 0, Parse("<</Filter/FlateDecode/DecodeParms<<>>>>").release()->AsDictionary()));
  PdfStream* stream = object->AsStream();
  // Null data with a size asks for that many zero bytes. The null dictionary leaves the present
  // one in place, with Length updated and Filter kept.
  EXPECT_TRUE(stream->InitStream(nullptr, 4, nullptr));  // zero-filled
  EXPECT_EQ(pdftest::ToString(stream->GetInMemoryData(), stream->GetRawSize()),
            std::string(4, '\0'));
  EXPECT_EQ(stream->GetDict()->GetInteger("Length"), 4);
  EXPECT_TRUE(stream->GetDict()->KeyExist("Filter"));

  uint8_t bytes[] = {'x', 'y'};
  // The third argument tells whether Filter stays. With false the bytes are taken as not encoded,
  // so Filter and DecodeParms have to go, or a reader would try to decode plain data.
  EXPECT_TRUE(stream->SetData(bytes, 2, true, false));
  EXPECT_TRUE(stream->GetDict()->KeyExist("Filter"));
  EXPECT_TRUE(stream->SetData(bytes, 2, false, false));
  EXPECT_FALSE(stream->GetDict()->KeyExist("Filter"));
  EXPECT_FALSE(stream->GetDict()->KeyExist("DecodeParms"));
  EXPECT_EQ(stream->GetDict()->GetInteger("Length"), 2);

  // The last argument, true here, hands the block over instead of having it copied, as the equal
  // pointer below shows. It comes from MemAlloc because the stream will free it; the local array
  // above could only be copied.
  auto* owned = static_cast<uint8_t*>(MemAlloc(3));
  std::memcpy(owned, "abc", 3);
  EXPECT_TRUE(stream->SetData(owned, 3, false, true));
  EXPECT_EQ(stream->GetInMemoryData(), owned);

  ObjectPtr bare(new PdfStream(nullptr, 0, nullptr));
  EXPECT_TRUE(bare->AsStream()->SetData(bytes, 2, false, false));  // creates its dictionary
  EXPECT_EQ(Text(bare.get()), "<</Length 2>>stream\r\nxy\r\nendstream");
}

// The copy of the data, the dictionary made for it or its Length that
// cannot be allocated is reported: the stream is not whole.
TEST(PdfObject, StreamDataThatCannotBeAllocatedIsReported) {
  static const uint8_t kBytes[] = {'x', 'y'};
  // Each row names the allocation that fails. The first PDF object a call needs is the Length
  // number if the stream has a dictionary, and the dictionary itself if it has none, so with_dict
  // decides what fail_object hits.
  const struct {
    const char* what;
    bool with_dict;
    bool fail_object;  // the first PDF object, else the first request (the copy)
    std::function<bool(PdfStream*)> set;
  } cases[] = {
      {"InitStream's copy", true, false,
       [](PdfStream* s) { return s->InitStream(kBytes, 2, nullptr); }},
      {"InitStream's Length", true, true,
       [](PdfStream* s) { return s->InitStream(kBytes, 2, nullptr); }},
      {"SetData's copy", true, false,
       [](PdfStream* s) { return s->SetData(const_cast<uint8_t*>(kBytes), 2, false, false); }},
      {"SetData's Length", true, true,
       [](PdfStream* s) { return s->SetData(const_cast<uint8_t*>(kBytes), 2, false, false); }},
      {"SetData's dictionary", false, true,
       [](PdfStream* s) { return s->SetData(const_cast<uint8_t*>(kBytes), 2, false, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built before the guard, so that the first allocation counted is one made by the call under
    // test.
    ObjectPtr object(new PdfStream(nullptr, 0, c.with_dict ? new PdfDictionary() : nullptr));
    kqtest::FailingAllocator failing_allocator;
    if (c.fail_object) {
      failing_allocator.fail_tag = kPdfObjectTag;
      failing_allocator.fail_tagged_only = 0;
    } else {
      // Counts requests of whatever tag, and the first one these calls make is for the copy of the
      // bytes.
      failing_allocator.fail_only = 0;
    }
    bool whole = true;
    {
      const kqtest::MemoryManagerGuard guard(failing_allocator.table());
      whole = c.set(object->AsStream());
    }
    EXPECT_FALSE(whole);
    EXPECT_EQ(failing_allocator.failures, 1);
  }
}

TEST(PdfObject, ReferenceTypeIsTheTargetsType) {
  kqtest::ObjectTextSource source;
  source.Add(3, "<< /Type /Page >> stream\nabc\nendstream");
  source.Add(4, "[1 2]");
  PdfObjectTable table(&source);
  // The temporary ObjectPtr keeps the reference alive for the GetType call and frees it at the end
  // of the statement; just the type is returned.
  const auto type_of = [&](PdfObjectTable* in, uint32_t objnum) {
    return ObjectPtr(new PdfReference(in, objnum))->GetType();
  };
  EXPECT_EQ(type_of(&table, 3), kPdfDictionary);  // type only: a stream reports 6
  EXPECT_EQ(type_of(&table, 4), kPdfArray);
  // A number without an object and a reference without a table both give 0. This differs from a
  // cycle of references, which reports kPdfReference.
  EXPECT_EQ(type_of(&table, 9), 0);
  EXPECT_EQ(type_of(nullptr, 4), 0);
  EXPECT_EQ(table.GetLoadedObject(3), nullptr);  // asking for the type loads nothing
  // Once the object is loaded the type comes from the object itself and not from the start of its
  // text, so the same reference now reports a stream.
  table.GetIndirectObject(3);
  EXPECT_EQ(type_of(&table, 3), kPdfStream);
}

}  // namespace
