// Seeded mutants of embedded CMaps and of the CJK data file: parsing,
// splitting and looking up stay within the sanitizers and the test's time-out.
#include <gtest/gtest.h>

#include <string>

#include "pdf/core/pdf_array.h"
#include "pdf/page/cid_metrics.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/cjk_caches.h"
#include "pdf/page/cjk_data/cjk_data_writer.h"
#include "pdf/page/pdf_cmap.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/page/cjk_test_support.h"
#include "tests/support/mutation.h"

namespace {

constexpr size_t kMutants = 300;

// The first string holds a zero byte, hence the explicit length. It mixes codes of one to four
// bytes, such as 41, 82A0, 8EA1A5 and 90308130, and ends in FF bytes; the second is nothing but
// lead bytes.
const std::string kStrings[] = {
    std::string("\x00\x41\x82\xA0\xA5\xE0\x40\x8E\xA1\xA5\x90\x30\x81\x30\xFF\xFF\xFF", 17),
    std::string(64, '\x81'),
};

// Splits each string and looks up every code; the codes must advance.
void Exercise(const PdfCMap& cmap) {
  for (const std::string& text : kStrings) {
    const ByteStringView string(text.data(), static_cast<int32_t>(text.size()));
    int32_t position = 0;
    while (position < string.GetLength()) {
      const int32_t before = position;
      cmap.CidFromCode(cmap.GetNextCode(string, position));
      // A code of no bytes would keep this loop going for ever. The assertion leaves just this
      // function, so the caller goes on with its next mutant.
      ASSERT_GT(position, before);
    }
    cmap.CountChars(string);
  }
}

TEST(CjkHostile, EmbeddedCMaps) {
  // The ranges cover codes of one to four bytes on top of a predefined CMap. The last CID range
  // starts at 65530 and has ten codes, so its end, 65539, is more than 16 bits hold.
  const std::string original =
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
      "/WMode 1 def /90ms-RKSJ-H usecmap\n"
      "4 begincodespacerange <00> <80> <8140> <9FFC> <8EA1A1> <8EA1FE> "
      "<90308130> <E3329A35> endcodespacerange\n"
      "2 begincidchar <41> 34 <8140> 633 endcidchar\n"
      "3 begincidrange <0000> <FFFF> 0 <8EA1A1> <8EA1FE> 700 <90308130> <90308139> 65530 "
      "endcidrange\n";
  int parsed = 0;
  // The seed is fixed, so a failing mutant comes back on the next run; its description names it in
  // the trace.
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 35, kMutants)) {
    SCOPED_TRACE(mutant.description);
    PdfCMap cmap;
    if (!cmap.ParseEmbedded(reinterpret_cast<const uint8_t*>(mutant.bytes.data()),
                            static_cast<uint32_t>(mutant.bytes.size()))) {
      continue;
    }
    ++parsed;
    Exercise(cmap);
  }
  // A refused mutant is a valid outcome, but more than 150 of the 300 must parse, or the lookups
  // would hardly be tried.
  EXPECT_GT(parsed, static_cast<int>(kMutants) / 2);
}

// Each split must not try every range: that would take minutes, past the
// test's time-out (bench/scaling.sh times how the work grows).
TEST(CjkHostile, ManyCodeSpaceRangesSplitLongStrings) {
  // The three-byte range stands last, so a search in the order written would meet it after 50000
  // others. Each round of the string adds three codes, 41, 82A0 and A1A2A3, which makes 150000
  // codes; trying each range for each code would take some 7.5 billion steps.
  std::string text = "50000 begincodespacerange\n";
  for (int i = 0; i < 50000; ++i) text += i % 2 ? "<8140> <9FFC>\n" : "<00> <80>\n";
  text += "<A1A1A1> <A1FEFE>\nendcodespacerange\n";
  PdfCMap cmap;
  ASSERT_TRUE(cmap.ParseEmbedded(reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<uint32_t>(text.size())));
  std::string string;
  for (int i = 0; i < 50000; ++i) string += "A\x82\xA0\xA1\xA2\xA3";
  EXPECT_EQ(cmap.CountChars(ByteStringView(string.data(), static_cast<int32_t>(string.size()))),
            150000);
}

TEST(CjkHostile, WidthArrays) {
  struct Case {
    const char* array;
    int values;
  };
  // The first array has one number for each CID, the second three. Both hold the list form, "1
  // [...]", and the range form, "10 20 800", along with ends past 65535 or below the start.
  const Case cases[] = {
      {"[1 [600 700 -50] 10 20 800 65530 70000 900 -5 3 100 4 [1 2 3 4] 2147483647 2 5]", 1},
      {"[1 [-900 250 800 -950 260 810] 4 5 -700 300 850 65535 [-1 2 3] 7 6 1 2 3]", 3},
  };
  uint64_t seed = 37;
  for (const Case& c : cases) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(c.array, seed++, kMutants)) {
      SCOPED_TRACE(mutant.description);
      pdftest::ObjectPtr object = pdftest::Parse(mutant.bytes);
      CidMetrics metrics(c.values);
      // A mutant that does not parse at all is loaded as a null array.
      metrics.Load(object ? object->AsArray() : nullptr);
      for (uint32_t cid : {0u, 1u, 3u, 4u, 15u, 65530u, 65535u}) {
        if (const int32_t* values = metrics.Find(static_cast<uint16_t>(cid))) {
          for (int v = 0; v < c.values; ++v) (void)values[v];
        }
      }
    }
  }
}

TEST(CjkHostile, DataFileBytes) {
  cjktest::CjkScope scope;
  std::string runs;
  cjkdata::AppendU16(runs, 0);  // a kind 0 block of one run of three CIDs
  cjkdata::AppendU16(runs, 1);
  for (uint16_t word : {0x8140, 3, 633, 634, 635}) cjkdata::AppendU16(runs, word);
  // Each range is first code, count and first CID: code 0x41 is 33 after 0x20 and gets CID 264.
  const std::string ranges = cjkdata::CMapEntryBody({{0x20, 0x5E, 231}, {0x82A0, 1, 843}});
  cjkdata::CjkDataWriter writer;
  // One CMap is stored and the other compressed, so mutants strike both bare records and packed
  // data.
  writer.Add("90ms-RKSJ-H", runs + ranges, false);
  writer.Add("90ms-RKSJ-V", ranges, true);
  writer.Add("CIDInfo_Japan1", cjkdata::CharsetEntryBody({0, 0x20, 0x21, 0x22}), true);
  const std::string original = writer.Bytes();

  int loaded = 0;
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 36, kMutants)) {
    SCOPED_TRACE(mutant.description);
    scope.PutDataFile(mutant.bytes);
    // New caches for each mutant, since a CMap kept from the one before would hide the new file.
    // CMaps that failed to load are exercised too, as they still split strings.
    CjkCaches caches;
    for (const char* name : {"90ms-RKSJ-H", "90ms-RKSJ-V"}) {
      PdfCMap* cmap = caches.GetCMap(name, false);
      loaded += cmap->IsLoaded();
      Exercise(*cmap);
    }
    CidToUnicodeTable* table = caches.GetCidToUnicode(kCharsetJapan1, false);
    for (uint32_t cid : {0u, 1u, 3u, 4u, 0xFFFFu}) table->UnicodeFromCid(cid);
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace
