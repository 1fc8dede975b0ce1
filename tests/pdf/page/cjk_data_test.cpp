// The CJK data file: its reader on files written here, the file the build
// writes, and where it is looked for.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/module_manager.h"
#include "pdf/page/cid_info_blob.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/cjk_caches.h"
#include "pdf/page/cjk_data/cjk_data_writer.h"
#include "pdf/page/cjk_data_file.h"
#include "pdf/page/pdf_cmap.h"
#include "tests/pdf/page/cjk_test_support.h"

namespace {

using cjkdata::CjkDataWriter;

// The header fields patched below lie before it: the magic at 0, the directory count at 8, the
// entry size at 12 and the directory offset at 16. An entry starts with 64 bytes of name; the
// offset of its data follows at 64 and the size at 68.
constexpr uint32_t kDirectory = 20;  // where the writer puts the directory
constexpr uint32_t kEntry = 76;

// Overwrites four bytes in place, lowest byte first: 0x43465658 becomes 58 56 46 43, "XVFC". The
// string must already reach at + 4.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The caller owns the result, which is null when the header is refused. Tests that read entries
// declare the string before the unique_ptr, so the bytes outlive the file.
CjkDataFile* OpenBytes(const std::string& bytes) {
  return CjkDataFile::Open(new PdfMemoryFileRead(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// A failed read gives the marker "(none)", which keeps it apart from an entry that is there but
// empty.
std::string EntryText(const CjkDataFile& file, const char* name) {
  CjkEntryData entry;
  if (!file.ReadEntry(name, &entry)) return "(none)";
  return std::string(reinterpret_cast<const char*>(entry.bytes.get()), entry.size);
}

// "Plain-H" goes in first because the cases below patch the directory's first entry and expect
// that text to be lost.
std::string TwoEntries() {
  CjkDataWriter writer;
  EXPECT_TRUE(writer.Add("Plain-H", "plain bytes", false));
  EXPECT_TRUE(writer.Add("Packed-H", std::string(5000, 'z') + "end", true));
  return writer.Bytes();
}

TEST(CjkData, ReadsStoredAndCompressedEntriesByNameIgnoringCase) {
  cjktest::CjkScope scope;
  const std::string bytes = TwoEntries();
  std::unique_ptr<CjkDataFile> file(OpenBytes(bytes));
  ASSERT_TRUE(file);
  EXPECT_EQ(EntryText(*file, "Plain-H"), "plain bytes");
  EXPECT_EQ(EntryText(*file, "packed-h"), std::string(5000, 'z') + "end");
  EXPECT_EQ(EntryText(*file, "Missing-H"), "(none)");
}

TEST(CjkData, RefusesWhatDoesNotFitTheFile) {
  cjktest::CjkScope scope;
  const std::string good = TwoEntries();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool opens;
    const char* plain;  // the first entry's text then
  };
  // Damage in the header costs the whole file, damage in a directory entry just that entry.
  // 0x04000000 entries of 76 bytes make 0x130000000 bytes, more than 32 bits hold, so a size check
  // on a 32-bit product would compare a wrapped number.
  const Case cases[] = {
      {"bad magic", 0, 0x43465658, false, ""},
      {"directory count past the end", 8, 0x04000000, false, ""},
      {"entry size below 76", 12, 75, false, ""},
      {"directory offset past the end", 16, 0xFFFFFF00, false, ""},
      {"entry offset past the end", kDirectory + 64, 0xFFFFFFF0, true, "(none)"},
      {"entry size past the end", kDirectory + 68, 0x7FFFFFFF, true, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    PutU32(bytes, c.at, c.value);
    std::unique_ptr<CjkDataFile> file(OpenBytes(bytes));
    ASSERT_EQ(file != nullptr, c.opens);
    if (!file) continue;
    EXPECT_EQ(EntryText(*file, "Plain-H"), c.plain);
    EXPECT_EQ(EntryText(*file, "Packed-H").size(), 5003u);  // the other entry still reads
  }
  // One byte short of the 20-byte header.
  EXPECT_EQ(OpenBytes(good.substr(0, 19)), nullptr);

  // With all 64 name bytes filled there is no ending zero. Even the exact 64 letters must not
  // match, and a comparison must not run on into the offset behind the name.
  std::string unterminated = good;
  std::fill_n(unterminated.begin() + kDirectory, 64, 'A');
  std::unique_ptr<CjkDataFile> file(OpenBytes(unterminated));
  ASSERT_TRUE(file);
  EXPECT_EQ(EntryText(*file, std::string(64, 'A').c_str()), "(none)");
  EXPECT_EQ(EntryText(*file, "Packed-H").size(), 5003u);
}

TEST(CjkData, CharsetRecordsOutsideTheEntryGiveNothing) {
  // The index in the list is the CID. In the body the first CID is at 8, the last CID at 12, the
  // offset of the records at 20 and the record size at 24.
  std::string body = cjkdata::CharsetEntryBody({0, 0x4E00, 0x4E01, 0x4E02});
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    uint16_t cid1, cid3;
  };
  // The bytes present decide, not the header's claims: with a last CID of 0xFFFFFFFF, CID 3 still
  // reads 0x4E02 and CID 1u << 31 gives 0. A first CID of 2 shifts the records, so CID 3 is the
  // second one, 0x4E00, and CID 1 lies before them.
  const Case cases[] = {
      {"as written", 0, 0x504D564B, 0x4E00, 0x4E02},
      {"last CID past the records", 12, 0xFFFFFFFF, 0x4E00, 0x4E02},
      {"records offset past the end", 20, 0xFFFFFFF0, 0, 0},
      {"huge record size", 24, 0x40000000, 0, 0},
      {"first CID 2", 8, 2, 0, 0x4E00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = body;
    PutU32(bytes, c.at, c.value);
    CjkEntryData entry;
    entry.bytes.reset(static_cast<uint8_t*>(MemAlloc(bytes.size())));
    std::memcpy(entry.bytes.get(), bytes.data(), bytes.size());
    entry.size = static_cast<uint32_t>(bytes.size());
    CidInfoBlob blob;
    ASSERT_TRUE(blob.Load(std::move(entry)));
    EXPECT_EQ(blob.UnicodeFromCid(1), c.cid1);
    EXPECT_EQ(blob.UnicodeFromCid(3), c.cid3);
    EXPECT_EQ(blob.UnicodeFromCid(1u << 31), 0);
  }
}

TEST(CjkData, BuiltFileHoldsEveryPredefinedNameButThreeAndTheCharsets) {
  cjktest::CjkScope scope;
  const std::string& bytes = cjktest::BuiltDataFile();
  ASSERT_EQ(bytes.substr(0, 4), "KVFC");
  std::unique_ptr<CjkDataFile> file(OpenBytes(bytes));
  ASSERT_TRUE(file);
  const std::set<std::string> absent = {"GBK2K-EUC-H", "GBK2K-EUC-V", "83pv-RKSJ-V"};
  size_t rows = 0;
  const PredefinedCMap* table = PredefinedCMaps(&rows);
  int found = 0;
  for (size_t i = 0; i < rows; ++i) {
    const std::string name = table[i].name;
    // The one-letter rows are full names already; the other rows name a family and stand for a
    // horizontal and a vertical CMap.
    for (const std::string& full :
         name.size() == 1 ? std::set<std::string>{name} : std::set<std::string>{name + "-H", name + "-V"}) {
      CjkEntryData entry;
      EXPECT_EQ(file->ReadEntry(full.c_str(), &entry), absent.count(full) == 0) << full;
      // Counts entries that hold bytes, so one written empty lowers the total although its name is
      // found.
      found += entry.size > 0;
    }
  }
  EXPECT_EQ(found, 59);
  for (const char* charset : {"CIDInfo_GB1", "CIDInfo_CNS1", "CIDInfo_Japan1", "CIDInfo_Korea1"}) {
    EXPECT_NE(EntryText(*file, charset).substr(0, 4), "(non") << charset;
  }
}

// The Unicode of a two-byte code through iconv; 0 when it gives none or
// more than one character.
uint16_t IconvUnicode(iconv_t converter, uint32_t code) {
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
  char out[8];
  char* in_ptr = in;
  char* out_ptr = out;
  size_t in_left = 2, out_left = sizeof(out);
  // Puts the converter back in its initial state, so that a code that failed cannot affect the
  // next one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // Two bytes of output are one UTF-16 unit. In CP932 the code 0xB141 reads as two characters,
  // 0xFF71 and 0x41, which makes four bytes and so gives 0.
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
      sizeof(out) - out_left != 2) {
    return 0;
  }
  return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
}

// Where Adobe's collections map otherwise than the code pages, on purpose:
// compatibility ideographs, vertical and small forms and private-use
// characters of the code pages are the unified or plain characters in
// Adobe's data; and a few single characters (wave dash, minus, ...).
bool AdobeMapsTheRangeOtherwise(uint16_t code_page_value) {
  // Tests the code page's value, not Adobe's. 0x2225 lies in none of these ranges, so code 0x8161
  // has to be listed as a difference.
  return (code_page_value >= 0xF900 && code_page_value <= 0xFAFF) ||
         (code_page_value >= 0xFE30 && code_page_value <= 0xFE6F) ||
         (code_page_value >= 0xE000 && code_page_value <= 0xF8FF);
}

struct Difference {
  uint32_t code;
  uint16_t adobe;
  uint16_t code_page;
};

TEST(CjkData, TwoByteCodesAgreeWithTheCodePages) {
  cjktest::CjkScope scope;
  scope.PutDataFile(cjktest::BuiltDataFile());
  CjkCaches caches;
  struct Case {
    const char* cmap;
    const char* code_page;
    int charset;
    std::vector<Difference> differences;
  };
  // Each list is in rising order of code, the order in which the loop below finds the differences,
  // since the two are compared index by index. 0xED8E and 0xFAAA are two codes of one character,
  // so the same pair appears twice.
  const Case cases[] = {
      {"90ms-RKSJ-H", "CP932", kCharsetJapan1,
       {{0x8160, 0x301C, 0xFF5E}, {0x8161, 0x2016, 0x2225}, {0x817C, 0x2212, 0xFF0D},
        {0xED8E, 0x5BDB, 0x5BEC}, {0xEDB4, 0x6602, 0x663B}, {0xFAAA, 0x5BDB, 0x5BEC},
        {0xFAD0, 0x6602, 0x663B}}},
      {"GBK-EUC-H", "CP936", kCharsetGB1, {}},
      {"ETen-B5-H", "CP950", kCharsetCNS1,
       {{0xA241, 0xFF0F, 0x2215}, {0xA2CC, 0x3038, 0x5341}, {0xA2CE, 0x303A, 0x5345},
        {0xF9FA, 0xFFFD, 0x256D}, {0xF9FB, 0xFFFD, 0x256E}, {0xF9FC, 0xFFFD, 0x2570},
        {0xF9FD, 0xFFFD, 0x256F}}},
      {"KSCms-UHC-H", "CP949", kCharsetKorea1,
       {{0xA1A9, 0x2013, 0x00AD}, {0xA1AA, 0x2014, 0x2015}, {0xA1AB, 0x2016, 0x2225},
        {0xA2A6, 0x02DC, 0xFF5E}, {0xA2B0, 0x2236, 0x02D0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmap);
    PdfCMap* cmap = caches.GetCMap(c.cmap, false);
    ASSERT_TRUE(cmap->IsLoaded());
    CidToUnicodeTable* table = caches.GetCidToUnicode(c.charset, false);
    ASSERT_TRUE(table->HasData());
    // The name with BE fixes the byte order and writes no byte order mark, which would count as a
    // second character.
    iconv_t converter = iconv_open("UTF-16BE", c.code_page);
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    size_t compared = 0;
    std::vector<Difference> differences;
    for (uint32_t code = 0x8100; code <= 0xFEFF; ++code) {
      const uint16_t cid = cmap->CidFromCode(code);
      const uint16_t expected = IconvUnicode(converter, code);
      // The loop runs through all trail bytes, valid or not. A code that one side does not know is
      // skipped and is no difference; the count checked below shows that enough codes were left to
      // compare.
      if (cid == 0 || expected == 0) continue;
      ++compared;
      const uint16_t ours = table->UnicodeFromCid(cid);
      if (ours != expected && !AdobeMapsTheRangeOtherwise(expected)) {
        differences.push_back({code, ours, expected});
      }
    }
    iconv_close(converter);
    EXPECT_GT(compared, 7000u);
    // Stops the test on unequal lengths, as the loop below indexes both lists.
    ASSERT_EQ(differences.size(), c.differences.size());
    for (size_t i = 0; i < differences.size(); ++i) {
      EXPECT_EQ(differences[i].code, c.differences[i].code);
      EXPECT_EQ(differences[i].adobe, c.differences[i].adobe);
      EXPECT_EQ(differences[i].code_page, c.differences[i].code_page);
    }
  }
}

}  // namespace
