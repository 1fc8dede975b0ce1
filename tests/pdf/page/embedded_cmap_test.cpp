// Embedded CMaps: code-space ranges and how strings split by them, cidchar
// and cidrange mappings (codes of up to four bytes), the writing mode and
// the Ordering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/page/pdf_cmap.h"

namespace {

using namespace std::string_literals;

// Returns the map even when parsing reports failure: a function with a return value cannot use
// ASSERT, so the failure is recorded and the caller can still dereference the result.
std::unique_ptr<PdfCMap> Parse(const std::string& text) {
  auto cmap = std::make_unique<PdfCMap>();
  EXPECT_TRUE(cmap->ParseEmbedded(reinterpret_cast<const uint8_t*>(text.data()),
                                  static_cast<uint32_t>(text.size())));
  return cmap;
}

// Walks the string with GetNextCode, which moves position by reference, so the loop ends only if
// each call takes at least one byte. CountChars has to arrive at the same number of codes on its
// own.
std::vector<uint32_t> Codes(const PdfCMap& cmap, const std::string& text) {
  // The explicit length keeps zero bytes, which the Shift-JIS case starts with.
  const ByteStringView string(text.data(), static_cast<int32_t>(text.size()));
  std::vector<uint32_t> codes;
  for (int32_t position = 0; position < string.GetLength();) {
    codes.push_back(cmap.GetNextCode(string, position));
  }
  EXPECT_EQ(cmap.CountChars(string), static_cast<int32_t>(codes.size()));
  return codes;
}

// The count stays 1 however many pairs are passed, so cases with several ranges also show that
// they are all read despite it.
std::string CodeSpace(const std::string& ranges) {
  return "begincmap\n1 begincodespacerange\n" + ranges + "\nendcodespacerange\nendcmap\n";
}

TEST(EmbeddedCMap, StringsSplitByTheCodeSpace) {
  // The usual Shift-JIS code space, whose first one-byte range starts at 00.
  const std::string sjis = "<00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC>";
  // Lead bytes 8E and 90 to E3 select three and four bytes. E3329A35 is itself the upper end of
  // its range, so the ends must be inclusive.
  const std::string wide = "<00> <7F> <8EA1A1> <8EA1FE> <90308130> <E3329A35>";
  struct Case {
    const char* what;
    std::string ranges;
    int scheme;
    std::string text;
    std::vector<uint32_t> codes;
  };
  // Ranges hold byte by byte: 82 A0 fits <8140> <9FFC> because 82 lies in 81..9F and A0 in 40..FC,
  // while A5 stands alone in <A0> <DF>. In the two-byte case the odd last byte 56 becomes a code
  // of its own. The s suffix keeps the leading zero byte, at which a plain literal would end.
  const Case cases[] = {
      {"one byte", "<00> <FF>", kOneByte, "AB\xFF", {0x41, 0x42, 0xFF}},
      {"two bytes", "<0000> <FFFF>", kTwoBytes, "\x12\x34\x56", {0x1234, 0x56}},
      {"Shift-JIS", sjis, kCodeSpaceRanges, "\x00\x41\x82\xA0\xA5\xE0\x40"s,
       {0x00, 0x41, 0x82A0, 0xA5, 0xE040}},
      {"a lead byte at the end", sjis, kCodeSpaceRanges, "A\x81", {0x41, 0}},
      // 81 20 fits no range; the bytes taken (four at most) give code 0.
      {"no range after four bytes", sjis, kCodeSpaceRanges, "\x81\x20\x20\x20\x41",
       {0, 0x41}},
      {"three and four bytes", wide, kCodeSpaceRanges,
       "\x8E\xA1\xA5\x41\x90\x30\x81\x30\xE3\x32\x9A\x35",
       {0x8EA1A5, 0x41, 0x90308130, 0xE3329A35}},
      {"no code space", "", kOneByte, "AB", {0x41, 0x42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto cmap = Parse(CodeSpace(c.ranges));
    EXPECT_EQ(cmap->GetCodingScheme(), c.scheme);
    EXPECT_EQ(Codes(*cmap, c.text), c.codes);
  }
}

TEST(EmbeddedCMap, CodesWriteBackByTheirSize) {
  auto cmap = Parse(CodeSpace("<00> <7F> <8EA1A1> <8EA1FE> <90308130> <E3329A35>"));
  // Room for the longest code, four bytes. No terminator is expected, so the checks below build
  // strings with an explicit length.
  char buffer[4];
  EXPECT_EQ(cmap->AppendCode(buffer, 0x41), 1);
  EXPECT_EQ(cmap->AppendCode(buffer, 0x8EA1A5), 3);
  EXPECT_EQ(std::string(buffer, 3), "\x8E\xA1\xA5");
  EXPECT_EQ(cmap->AppendCode(buffer, 0x90308130), 4);
  EXPECT_EQ(std::string(buffer, 4), "\x90\x30\x81\x30");
}

TEST(EmbeddedCMap, MappingsGiveCids) {
  // The first cidrange maps all two-byte codes to themselves, and later entries must win over it.
  // The bare 16706 is a decimal code, 0x4142.
  const std::string text =
      "%!PS-Adobe-3.0 Resource-CMap\n"
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/Adobe-Japan1-UCS2 usecmap\n"
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def "
      "/Supplement 6 def end def\n"
      "/WMode 1 def\n"
      "2 begincodespacerange <0000> <FFFF> <00010000> <0010FFFF> endcodespacerange\n"
      "1 begincidrange <0000> <FFFF> 0 endcidrange\n"
      "3 begincidchar <0041> 34 <8140> 633 16706 99 endcidchar\n"
      "3 begincidrange <3000> <30FF> 1000 <00010000> <00020000> 0 "
      "<00030000> <00030009> 60000 endcidrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  auto cmap = Parse(text);
  EXPECT_TRUE(cmap->IsVertical());
  EXPECT_EQ(cmap->GetCharset(), kCharsetJapan1);
  EXPECT_EQ(cmap->GetCodeKind(), kCodeKindEmbedded);
  // CIDs count up from the start of a range: 0x30FF is 1000 + 255 = 1255. 0x20000 lies 65,536 past
  // its start, too much for 16 bits, and gives 0. 0x2FFFF and 0x3000A sit just outside the last
  // range, also 0.
  const std::pair<uint32_t, uint16_t> expected[] = {
      {0x0040, 0x40},     {0x0041, 34},      {0x8140, 633},  {0x4142, 99},
      {0x3000, 1000},     {0x30FF, 1255},    {0x3100, 0x3100}, {0xFFFF, 0xFFFF},
      // A range of 65,537 codes of three bytes: its last code, its CIDs up to 65,535.
      {0x10000, 0},       {0x1FFFF, 0xFFFF}, {0x20000, 0},
      {0x30000, 60000},   {0x30009, 60009},  {0x3000A, 0},  {0x2FFFF, 0},
  };
  for (const auto& [code, cid] : expected) {
    EXPECT_EQ(cmap->CidFromCode(code), cid) << std::hex << code;
  }
}

TEST(EmbeddedCMap, WithoutMappingsEveryCodeIsCidZero) {
  // There is no begincmap and no code space here, yet parsing must succeed and still read the
  // writing mode and the Ordering.
  auto cmap = Parse("/WMode 0 def\n/Ordering (Korea1) def\n");
  EXPECT_FALSE(cmap->IsVertical());
  EXPECT_EQ(cmap->GetCharset(), kCharsetKorea1);
  EXPECT_EQ(cmap->CidFromCode(0x41), 0);
  EXPECT_EQ(cmap->CidFromCode(0x12345678), 0);
}

}  // namespace
