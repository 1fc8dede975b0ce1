// Objects that cannot be allocated while a file is parsed: no array,
// dictionary or stream is returned short of them, and the failure reaches
// the one who asked, on opening and when an object is loaded later.
#include <gtest/gtest.h>

#include <string>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_syntax_parser.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/memory_guard.h"
#include "tests/support/pdf_file_builder.h"

namespace {

using parsertest::OpenedFile;
using pdftest::ObjectPtr;

// The object `text` holds, parsed while the allocator is installed.
struct ParsedText {
  ObjectPtr object;
  bool out_of_memory = false;
};
ParsedText ParseWith(kqtest::TestAllocator& allocator, const std::string& text) {
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<uint32_t>(text.size()));
  PdfSyntaxParser parser;
  parser.InitParser(file, 0);
  ParsedText parsed;
  {
    const kqtest::MemoryManagerGuard guard(allocator.table());
    parsed.object.reset(parser.GetObject(nullptr, 0, 0, nullptr));
  }
  parsed.out_of_memory = parser.OutOfMemory();
  file->Release();
  return parsed;
}

TEST(ParserOutOfMemory, ObjectIsWholeOrNothing) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"array", "[1 /A (s) <41> [true null] 2 0 R 3.5]"},
      {"dictionary", "<< /A 1 /B << /C [2 /D] >> /E (x) /F false >>"},
      {"stream", "<< /Length 3 /Filter [/AHx] >>\nstream\nabc\nendstream"},
      // The Length measured again is written into the dictionary.
      {"stream whose Length is wrong", "<< /Length 9 >>\nstream\nabc\nendstream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::TestAllocator counting;
    counting.fail_tag = kPdfObjectTag;
    const ParsedText whole = ParseWith(counting, c.text);
    ASSERT_TRUE(whole.object);
    EXPECT_FALSE(whole.out_of_memory);
    ASSERT_GT(counting.tagged_requests, 1);
    for (long failing = 0; failing < counting.tagged_requests; ++failing) {
      SCOPED_TRACE("object " + std::to_string(failing));
      kqtest::TestAllocator allocator;
      allocator.fail_tag = kPdfObjectTag;
      allocator.fail_tagged_only = failing;
      const ParsedText parsed = ParseWith(allocator, c.text);
      EXPECT_EQ(allocator.failures, 1);
      EXPECT_FALSE(parsed.object) << pdftest::Text(parsed.object.get());
      EXPECT_TRUE(parsed.out_of_memory);
      EXPECT_EQ(allocator.live_blocks, 0);
    }
  }
}

// One page whose Info (5) holds a Title, and an array (6) that opening
// does not read. With `compressed`, the page tree and Info are members of
// one object stream (9) and the array of another (8), and the
// cross-reference data is a stream.
std::string OnePageWithInfo(bool compressed) {
  kqtest::PdfFileBuilder builder(compressed ? "1.5" : "1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "5 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  builder.AddStream(4, "", "4 w 10 10 m 190 150 l S", true);
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const std::string info = "<< /Title (kept) /Keywords [(a) (b)] >>";
  const std::string unread = "[(a) << /B [1 2] >> /C]";
  kqtest::SectionOptions section;
  if (compressed) {
    builder.AddObjectStream(9, {{2, pages}, {5, info}});
    builder.AddObjectStream(8, {{6, unread}});
    section.kind = kqtest::XrefKind::kStream;
  } else {
    builder.AddObject(2, pages);
    builder.AddObject(5, info);
    builder.AddObject(6, unread);
  }
  builder.EndSection(section);
  return builder.Finish();
}

TEST(ParserOutOfMemory, OpeningFailsWithTheMemoryError) {
  pdftest::ModuleScope modules;
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "object stream" : "objects in the file");
    const std::string bytes = OnePageWithInfo(compressed);
    int result = -1;
    const long opening =
        kqtest::CountTaggedAllocations(kPdfObjectTag, [&] { result = OpenedFile(bytes).result(); });
    ASSERT_EQ(result, kPdfParseSuccess);
    ASSERT_GT(opening, 1);
    for (long failing = 0; failing < opening; ++failing) {
      SCOPED_TRACE("object " + std::to_string(failing));
      const long failures = kqtest::FailTaggedAllocation(kPdfObjectTag, failing, [&] {
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result(), kPdfParseMemoryError);
        EXPECT_TRUE(opened.parser().OutOfMemory());
      });
      EXPECT_EQ(failures, 1);
    }
  }
}

// An object that opening did not read, loaded later from the file or out
// of its object stream (then decoded for the first time), is whole or
// nothing, and the parser says why.
TEST(ParserOutOfMemory, ObjectLoadedLaterIsWholeOrNothing) {
  pdftest::ModuleScope modules;
  constexpr uint32_t kUnread = 6;
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "object stream" : "objects in the file");
    const std::string bytes = OnePageWithInfo(compressed);
    std::string whole_text;
    long loading = 0;
    {
      OpenedFile opened(bytes);
      ASSERT_EQ(opened.result(), kPdfParseSuccess);
      loading =
          kqtest::CountTaggedAllocations(kPdfObjectTag, [&] { whole_text = opened.Text(kUnread); });
    }
    ASSERT_EQ(whole_text, "[(a)<</B[ 1 2]>>/C]");
    ASSERT_GT(loading, 1);
    for (long failing = 0; failing < loading; ++failing) {
      SCOPED_TRACE("object " + std::to_string(failing));
      OpenedFile opened(bytes);
      ASSERT_EQ(opened.result(), kPdfParseSuccess);
      EXPECT_FALSE(opened.parser().OutOfMemory());
      const PdfObject* unread = nullptr;
      EXPECT_EQ(kqtest::FailTaggedAllocation(kPdfObjectTag, failing,
                                             [&] { unread = opened.Object(kUnread); }),
                1);
      EXPECT_FALSE(unread) << pdftest::Text(unread);
      EXPECT_TRUE(opened.parser().OutOfMemory());
    }
  }
}

}  // namespace
