// Predefined CMaps from the data file and the compiled lists, embedded
// CMaps, code splitting by each scheme, and the caches' loading and
// reloading as the data file comes and goes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pdf/core/module_manager.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/cjk_caches.h"
#include "pdf/page/cjk_data/cjk_data_writer.h"
#include "pdf/page/pdf_cmap.h"
#include "tests/pdf/page/cjk_test_support.h"

namespace {

using namespace std::string_literals;

// Splits the text code by code, with GetNextCode moving the position on, and checks that
// CountChars finds the same number of codes by its own count.
std::vector<uint32_t> Codes(const PdfCMap& cmap, const std::string& text) {
  const ByteStringView string(text.data(), static_cast<int32_t>(text.size()));
  std::vector<uint32_t> codes;
  for (int32_t position = 0; position < string.GetLength();) {
    codes.push_back(cmap.GetNextCode(string, position));
  }
  EXPECT_EQ(cmap.CountChars(string), static_cast<int32_t>(codes.size())) << text;
  return codes;
}

class PredefinedCMap : public ::testing::Test {
 protected:
  // The file is in place before a test asks the caches for anything, so the first lookup finds it.
  PredefinedCMap() { scope_.PutDataFile(cjktest::BuiltDataFile()); }

  cjktest::CjkScope scope_;
  CjkCaches caches_;
};

TEST_F(PredefinedCMap, IdentityIsTwoByteCodesThatAreTheirCids) {
  for (const char* name : {"Identity-H", "Identity-V", "/Identity-V"}) {
    SCOPED_TRACE(name);
    PdfCMap* cmap = caches_.GetCMap(name, false);
    ASSERT_TRUE(cmap->IsLoaded());
    EXPECT_EQ(cmap->GetCodeKind(), kCodeKindIdentity);
    EXPECT_EQ(cmap->IsVertical(), name[std::string(name).size() - 1] == 'V');
    // The odd byte at the end is a code of its own, 0xAB, and is not paired with a byte past the
    // string.
    EXPECT_EQ(Codes(*cmap, "\x12\x34\xAB"), (std::vector<uint32_t>{0x1234, 0xAB}));
    EXPECT_EQ(cmap->CidFromCode(0xBEEF), 0xBEEF);
  }
  // The leading slash does not count in the name, so both spellings share one cached CMap.
  EXPECT_EQ(caches_.GetCMap("/Identity-V", false), caches_.GetCMap("Identity-V", false));
}

TEST_F(PredefinedCMap, NamesFindTheirRowsAndData) {
  struct Case {
    const char* name;
    bool loads;
    bool vertical;
    int charset;
    int kind;
    std::string text;
    std::vector<uint32_t> codes;
    std::vector<uint16_t> cids;
  };
  // A row that finds no data still has its writing direction, charset and way of splitting:
  // "GBK2K-EUC-H" reads B0 A1 as one code and gives it CID 0. A name without a row splits byte by
  // byte and has no charset.
  const Case cases[] = {
      {"90ms-RKSJ-H", true, false, kCharsetJapan1, kCodeKindShiftJis, "\x41\x82\xA0",
       {0x41, 0x82A0}, {264, 843}},
      {"90ms-RKSJ-V", true, true, kCharsetJapan1, kCodeKindShiftJis, "\x81\x41",
       {0x8141}, {7887}},
      // Two-byte codes of 0x8000 and more are kept.
      {"GBK-EUC-H", true, false, kCharsetGB1, kCodeKindGB, "\xB0\xA1\x41\xFE\x4F",
       {0xB0A1, 0x41, 0xFE4F}, {940, 846, 22046}},
      {"ETen-B5-H", true, false, kCharsetCNS1, kCodeKindBig5, "\xA4\x40", {0xA440}, {595}},
      {"KSCms-UHC-H", true, false, kCharsetKorea1, kCodeKindKorean, "\xB0\xA1", {0xB0A1}, {1086}},
      {"EUC-H", true, false, kCharsetJapan1, kCodeKindShiftJis, "\x8E\xB1\xA4\xA2",
       {0x8EB1, 0xA4A2}, {343, 843}},
      {"H", true, false, kCharsetJapan1, kCodeKindShiftJis, "\x24\x22", {0x2422}, {843}},
      {"V", true, true, kCharsetJapan1, kCodeKindShiftJis, "\x21\x22", {0x2122}, {7887}},
      // UTF-16 reads the UCS-2 data of its family.
      {"UniGB-UTF16-H", true, false, kCharsetGB1, kCodeKindUcs2, "\x4E\x00"s, {0x4E00}, {4162}},
      {"UniJIS-UCS2-HW-V", true, true, kCharsetJapan1, kCodeKindUcs2, "\x00\x41"s, {0x41}, {264}},
      {"GBK2K-EUC-H", false, false, kCharsetGB1, kCodeKindGB, "\xB0\xA1", {0xB0A1}, {0}},
      {"83pv-RKSJ-V", false, true, kCharsetJapan1, kCodeKindShiftJis, "\x41", {0x41}, {0}},
      {"Nonsense-H", false, false, kCharsetNone, kCodeKindEmbedded, "\x41\x42", {0x41, 0x42},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfCMap* cmap = caches_.GetCMap(c.name, false);
    EXPECT_EQ(cmap->IsLoaded(), c.loads);
    EXPECT_EQ(cmap->IsVertical(), c.vertical);
    EXPECT_EQ(cmap->GetCharset(), c.charset);
    EXPECT_EQ(cmap->GetCodeKind(), c.kind);
    EXPECT_EQ(Codes(*cmap, c.text), c.codes);
    for (size_t i = 0; i < c.codes.size() && i < c.cids.size(); ++i) {
      EXPECT_EQ(cmap->CidFromCode(c.codes[i]), c.cids[i]) << std::hex << c.codes[i];
    }
  }
}

// AppendCode returns the number of bytes it wrote. The CMap decides the length, not the value:
// 0x41 is one byte in Shift-JIS and two, 00 41, in UCS-2.
TEST_F(PredefinedCMap, CodesWriteBackAsTheySplit) {
  PdfCMap* cmap = caches_.GetCMap("90ms-RKSJ-H", false);
  char buffer[4];
  EXPECT_EQ(cmap->AppendCode(buffer, 0x41), 1);
  EXPECT_EQ(cmap->AppendCode(buffer, 0x82A0), 2);
  EXPECT_EQ(std::string(buffer, 2), "\x82\xA0");
  EXPECT_EQ(caches_.GetCMap("UniJIS-UCS2-H", false)->AppendCode(buffer, 0x41), 2);
  EXPECT_EQ(std::string(buffer, 2), std::string("\0A", 2));
}

// Records of the compiled lists, as the font globals would hold them.
const uint16_t kNarrowChars[] = {0x20, 1, 0x41, 34};
// Records of first code, last code and first CID. 0x817E is 62 after 0x8140 and gets 633 + 62 =
// 695; 0x817F falls between the two ranges and gets 0.
const uint16_t kNarrowRanges[] = {0x8140, 0x817E, 633, 0x8180, 0x81AC, 700};
// Wide records put the upper 16 bits of the code first, then the first and last lower half and the
// CID: 0x100FF is 9000 + 255 = 9255.
const uint16_t kWideRanges[] = {0x0001, 0x0000, 0x00FF, 9000};
const uint16_t kWideChars[] = {0x0002, 0x1234, 9999};
// The first number tells lists of single codes, 1, from lists of ranges, 2; the flag marks codes
// above 0xFFFF. The last number counts records, not 16-bit words.
const BuiltinCMapTable kTables[] = {
    {1, false, kNarrowChars, 2},
    {2, false, kNarrowRanges, 2},
    {2, true, kWideRanges, 1},
    {1, true, kWideChars, 1},
};
const BuiltinCMap kCompiled[] = {{"90ms-RKSJ-H", kTables, 4}};
// The index is the CID. The count of 3 set below is what makes CID 3 give 0 and not read past the
// array.
const uint16_t kCompiledUnicode[] = {0, 0x20, 0x21};

TEST(PredefinedCMapCompiled, CompiledListsAnswerBeforeTheDataFile) {
  cjktest::CjkScope scope;  // no data file at all
  CjkCaches caches;
  // The lists are set before the first lookup, which is when a CMap looks for its data.
  caches.Builtin(kCharsetJapan1).cmaps = kCompiled;
  caches.Builtin(kCharsetJapan1).cmap_count = 1;
  caches.Builtin(kCharsetJapan1).cid_to_unicode = kCompiledUnicode;
  caches.Builtin(kCharsetJapan1).cid_count = 3;
  PdfCMap* cmap = caches.GetCMap("90ms-RKSJ-H", false);
  ASSERT_TRUE(cmap->IsLoaded());
  const std::pair<uint32_t, uint16_t> expected[] = {
      {0x20, 1},     {0x41, 34},       {0x42, 0},        {0x8140, 633}, {0x817E, 695},
      {0x817F, 0},   {0x81AC, 744},    {0x10000, 9000},  {0x100FF, 9255}, {0x10100, 0},
      {0x21234, 9999}, {0x21235, 0},
  };
  for (const auto& [code, cid] : expected) EXPECT_EQ(cmap->CidFromCode(code), cid) << std::hex << code;
  // The compiled list has just the horizontal CMap and there is no file to turn to.
  EXPECT_FALSE(caches.GetCMap("90ms-RKSJ-V", false)->IsLoaded());
  CidToUnicodeTable* table = caches.GetCidToUnicode(kCharsetJapan1, false);
  EXPECT_EQ(table->UnicodeFromCid(2), 0x21);
  EXPECT_EQ(table->UnicodeFromCid(3), 0);
}

TEST(PredefinedCMapEntries, RunsAndRangesMustFitTheTableAndTheEntry) {
  cjktest::CjkScope scope;
  using cjkdata::AppendU16;
  // Builds a block as an entry holds it: kind, number of records, then the records' words. The
  // record count is passed separately so that a case can claim more than it writes.
  auto block = [](uint16_t kind, std::vector<uint16_t> words, uint16_t records) {
    std::string body;
    AppendU16(body, kind);
    AppendU16(body, records);
    for (uint16_t word : words) AppendU16(body, word);
    return body;
  };
  struct Case {
    const char* what;
    std::string body;
    bool loads;
    uint16_t cid_of_ffff;
  };
  // In a kind 0 run each code has its own CID: from 0xFFFE, two codes take 7 and 8. A kind 2 range
  // counts up: from 0xFF00, 0x100 codes end at 0xFFFF with 100 + 255 = 355. Starting one code
  // later would reach 0x10000, so the CMap is refused. An empty entry is valid and gives CID 0.
  const Case cases[] = {
      {"kind 0 run to the last code", block(0, {0xFFFE, 2, 7, 8}, 1), true, 8},
      {"kind 2 range to the last code", block(2, {0xFF00, 0x100, 100}, 1), true, 355},
      {"kind 0 run past the table", block(0, {0xFFFF, 2, 7, 8}, 1), false, 0},
      {"kind 2 range past the table", block(2, {0xFF01, 0x100, 100}, 1), false, 0},
      {"kind 0 run past the entry", block(0, {0xFFFE, 3, 7, 8}, 1), false, 0},
      {"record count past the entry", block(2, {0xFF00, 0x100, 100}, 2), false, 0},
      {"unknown kind", block(1, {0xFF00, 0x100, 100}, 1), false, 0},
      {"half a block header", std::string("\x02", 1), false, 0},
      {"empty", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cjkdata::CjkDataWriter writer;
    writer.Add("90ms-RKSJ-H", c.body, false);
    scope.PutDataFile(writer.Bytes());
    // A new cache for each case, or the CMap of the case before would be found again.
    CjkCaches caches;
    PdfCMap* cmap = caches.GetCMap("90ms-RKSJ-H", false);
    EXPECT_EQ(cmap->IsLoaded(), c.loads);
    EXPECT_EQ(cmap->CidFromCode(0xFFFF), c.cid_of_ffff);
  }
}

// The callback is a plain function without a context argument, so its counter and folder are
// globals. Tests that install it reset the counter first.
int g_package_requests = 0;
std::string g_package_folder;

// Stands for an installer that succeeds: the file is written and closed before the return, so the
// caller can look for it again at once.
int InstallPackage(const char* name) {
  ++g_package_requests;
  EXPECT_STREQ(name, "Eastern Asian Language Support");
  std::ofstream(g_package_folder + "/KVDFCJK.BIN", std::ios::binary) << cjktest::BuiltDataFile();
  return 1;
}

// Stands for a refused installation: the request is counted and no file appears.
int DeclinePackage(const char*) {
  ++g_package_requests;
  return 0;
}

TEST(CjkDataLookup, WithoutTheFileOnlyIdentityLoads) {
  cjktest::CjkScope scope;
  CjkCaches caches;
  EXPECT_TRUE(caches.GetCMap("Identity-H", true)->IsLoaded());
  PdfCMap* sjis = caches.GetCMap("90ms-RKSJ-H", true);
  EXPECT_FALSE(sjis->IsLoaded());
  EXPECT_EQ(sjis->CidFromCode(0x82A0), 0);
  // Splitting needs no data, so string positions stay right even while each code gives CID 0.
  EXPECT_EQ(Codes(*sjis, "\x41\x82\xA0"), (std::vector<uint32_t>{0x41, 0x82A0}));
  EXPECT_FALSE(caches.GetCidToUnicode(kCharsetJapan1, true)->HasData());
}

TEST(CjkDataLookup, PackageIsAskedOnceThenThePathAgain) {
  cjktest::CjkScope scope;
  g_package_folder = scope.folder();
  g_package_requests = 0;
  // The callback belongs to the module manager, not to the caches, so the test takes it out again
  // at its end.
  ModuleManager::Get()->SetMissingPackageCallback(InstallPackage);
  CjkCaches caches;
  EXPECT_FALSE(caches.GetCMap("GBK-EUC-H", false)->IsLoaded());  // not asked
  EXPECT_EQ(g_package_requests, 0);
  // The callback writes the file in upper case; it is found all the same.
  EXPECT_EQ(caches.GetCMap("90ms-RKSJ-H", true)->CidFromCode(0x82A0), 843);
  EXPECT_EQ(g_package_requests, 1);
  // The file is there by now, so another CMap loads from it without a second request.
  EXPECT_TRUE(caches.GetCMap("ETen-B5-H", true)->IsLoaded());
  EXPECT_EQ(g_package_requests, 1);
  ModuleManager::Get()->SetMissingPackageCallback(nullptr);
}

TEST(CjkDataLookup, ClearCachesReloadsOnceTheFileAppears) {
  cjktest::CjkScope scope;
  g_package_requests = 0;
  ModuleManager::Get()->SetMissingPackageCallback(DeclinePackage);
  CjkCaches caches;
  PdfCMap* cmap = caches.GetCMap("90ms-RKSJ-H", true);
  CidToUnicodeTable* table = caches.GetCidToUnicode(kCharsetJapan1, true);
  EXPECT_FALSE(cmap->IsLoaded());
  // A second failed lookup must not ask again once the package has been declined.
  caches.GetCMap("KSCms-UHC-H", true);
  EXPECT_EQ(g_package_requests, 1);
  scope.PutDataFile(cjktest::BuiltDataFile());
  // CMaps and tables are reloaded in place. Pointers handed out earlier stay valid and gain data:
  // the table fetched before the file existed now gives 0x3042 for CID 843.
  caches.ClearCaches(true);
  EXPECT_EQ(caches.GetCMap("90ms-RKSJ-H", true), cmap);
  EXPECT_EQ(cmap->CidFromCode(0x82A0), 843);
  EXPECT_EQ(table->UnicodeFromCid(843), 0x3042);
  EXPECT_EQ(g_package_requests, 1);
  ModuleManager::Get()->SetMissingPackageCallback(nullptr);
}

}  // namespace
