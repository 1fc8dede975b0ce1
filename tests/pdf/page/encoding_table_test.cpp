/*
 * Checks the tables that tie character codes, glyph names and Unicode values together, in both
 * directions and against outside references. Hand-picked lookups come first; then each Unicode
 * table is rebuilt from its glyph names through the glyph lists, and four of the tables are
 * compared with what Perl or Python decodes. The glyph lists are in turn compared entry by entry
 * with the installed aglfn files, so an error in a list cannot hide behind a table made from it.
 * Running the tests needs Perl, Python 3 and the aglfn lists at fixed paths.
 */
#include "pdf/page/encoding_tables.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/page/glyph_list.h"
#include "tests/support/process_runner.h"

namespace {

using kqtest::RunProgram;

TEST(EncodingTable, NamedEdgeCases) {
  EXPECT_STREQ(GetEncodingGlyphName(kEncodingWinAnsi, 0x41), "A");
  // One below 0x20, where the names of this encoding start.
  EXPECT_EQ(GetEncodingGlyphName(kEncodingWinAnsi, 0x1F), nullptr);
  EXPECT_EQ(UnicodeFromEncoding(FT_ENCODING_APPLE_ROMAN, 0xA0), 0x2020u);
  // In Adobe's standard encoding 0x27 is the curly right quote, not the ASCII apostrophe.
  EXPECT_EQ(CharCodeFromUnicode(FT_ENCODING_ADOBE_STANDARD, 0x2019), 0x27u);
  EXPECT_EQ(UnicodeFromGlyphName("uni20AC"), 0x20ACu);
}

TEST(EncodingTable, LookupsByEncodingAndTag) {
  // PDFDocEncoding names from 0x18 on; other encodings from 0x20.
  EXPECT_STREQ(GetEncodingGlyphName(kEncodingPdfDoc, 0x18), "breve");
  EXPECT_EQ(GetEncodingGlyphName(kEncodingPdfDoc, 0x17), nullptr);
  // This encoding has a Unicode table but gives no names, which is why the rebuilding test below
  // borrows those of kEncodingSymbol.
  EXPECT_EQ(GetEncodingGlyphName(kEncodingTrueTypeSymbol, 0x41), nullptr);
  EXPECT_EQ(GetEncodingGlyphName(0, 0x41), nullptr);
  // The first code past a byte gives null instead of reading beyond the table.
  EXPECT_EQ(GetEncodingGlyphName(kEncodingWinAnsi, 256), nullptr);
  // An encoding number without a table gives null, so a caller with an unchecked number must test
  // the result before indexing it.
  EXPECT_EQ(GetEncodingUnicodeTable(0), nullptr);
  EXPECT_EQ(GetEncodingUnicodeTable(9), nullptr);
  // The telling entries.
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingWinAnsi)[0xA0], 0x0020);
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingSymbol)[0xA0], 0x20AC);
  // At 0xA0 and 0xA4 the TrueType Symbol table departs from the Symbol table, and the rebuilding
  // test skips just these two codes.
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingTrueTypeSymbol)[0xA0], 0);
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingTrueTypeSymbol)[0xA4], 0x2215);
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingSymbol)[0xA4], 0x2044);

  struct Case {
    // The lookups take the library's own encoding numbers and FreeType's charmap tags through the
    // same parameter.
    uint32_t encoding_or_tag;
    uint32_t code;
    uint32_t unicode;
  };
  // Code 0x1A0 gives the same character as 0xA0, so codes above 255 are not turned away for
  // PDFDocEncoding. The Unicode tag passes its code through, and the last three rows have no
  // forward mapping, so even 0x41 gives 0.
  const Case forward[] = {
      {kEncodingPdfDoc, 0xA0, 0x20AC},          {kEncodingPdfDoc, 0x1A0, 0x20AC},
      {FT_ENCODING_ADOBE_LATIN_1, 0x80, 0x20AC}, {FT_ENCODING_ADOBE_EXPERT, 0x61, 0xF761},
      {FT_ENCODING_ADOBE_STANDARD, 0xA4, 0x2044}, {FT_ENCODING_UNICODE, 0x1234, 0x1234},
      {kEncodingWinAnsi, 0x41, 0},               {FT_ENCODING_MS_SYMBOL, 0x41, 0},
      {FT_ENCODING_ADOBE_CUSTOM, 0x41, 0},
  };
  for (const Case& c : forward) {
    SCOPED_TRACE(testing::Message() << std::hex << c.encoding_or_tag << " " << c.code);
    EXPECT_EQ(UnicodeFromEncoding(c.encoding_or_tag, c.code), c.unicode);
  }
  // Here unicode is the input and code the expected result. The directions are not symmetric: the
  // custom and MS symbol tags find codes here though they gave 0 for 0x41 above. A result of 0 can
  // mean "no code" or a match on a blank entry, and the caller cannot tell which.
  const Case reverse[] = {
      {FT_ENCODING_ADOBE_CUSTOM, 0xA0, 0x20AC}, {FT_ENCODING_MS_SYMBOL, 0xA4, 0x2215},
      {FT_ENCODING_ADOBE_LATIN_1, 0x20, 0x20},  // space before its second code 0xA0
      {FT_ENCODING_APPLE_ROMAN, 0, 0x2260},     // left blank: no code
      {FT_ENCODING_ADOBE_LATIN_1, 0, 0},        // the value of the blank code 0
      {FT_ENCODING_UNICODE, 0x10000, 0x10000},  {kEncodingWinAnsi, 0, 0x41},
  };
  for (const Case& c : reverse) {
    SCOPED_TRACE(testing::Message() << std::hex << c.encoding_or_tag << " " << c.unicode);
    EXPECT_EQ(CharCodeFromUnicode(c.encoding_or_tag, c.unicode), c.code);
  }
}

// Every table holds its names through the glyph list, but where the
// TrueType Symbol table says otherwise.
TEST(EncodingTable, UnicodeTablesAreTheNamesThroughTheGlyphList) {
  // Relies on the encoding numbers being consecutive from kEncodingWinAnsi to
  // kEncodingTrueTypeSymbol; a number without a table in between would make the index below read
  // through null.
  for (int32_t encoding = kEncodingWinAnsi; encoding <= kEncodingTrueTypeSymbol; ++encoding) {
    const int32_t names = encoding == kEncodingTrueTypeSymbol ? kEncodingSymbol : encoding;
    for (uint32_t code = 0; code < 256; ++code) {
      if (encoding == kEncodingTrueTypeSymbol && (code == 0xA0 || code == 0xA4)) continue;
      SCOPED_TRACE(testing::Message() << encoding << " " << code);
      const char* name = GetEncodingGlyphName(names, code);
      // Codes without a name must hold 0 in the table.
      uint32_t unicode = 0;
      if (name) {
        // The standard list does not know names such as a1 and would give 0 for them.
        unicode = encoding == kEncodingZapfDingbats ? UnicodeFromDingbatsGlyphName(name)
                                                    : UnicodeFromGlyphName(name);
      }
      EXPECT_EQ(GetEncodingUnicodeTable(encoding)[code], unicode);
    }
  }
  // The dingbats' names (a1 ...) come from their own list: every named
  // code maps, code 0x21 (a1) to the first dingbat.
  for (uint32_t code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // Compared as booleans: an entry is filled exactly when its code has a name, which catches
    // both a lost mapping and a stray one.
    EXPECT_EQ(GetEncodingUnicodeTable(kEncodingZapfDingbats)[code] != 0,
              GetEncodingGlyphName(kEncodingZapfDingbats, code) != nullptr);
  }
  EXPECT_EQ(GetEncodingUnicodeTable(kEncodingZapfDingbats)[0x21], 0x2701);
}

// Code -> Unicode of an encoding as Perl's Encode or Python's codecs read
// it; codes they leave undefined are 0.
std::map<uint32_t, uint32_t> OracleTable(const std::string& tool, const std::string& encoding) {
  kqtest::ProcessResult result;
  if (tool == "perl") {
    // The sub passed to decode returns an empty string for an undefined byte, so the length test
    // prints 0 for it instead of a replacement character.
    result = RunProgram("/usr/bin/perl",
                        {"-MEncode", "-e",
                         "for $c (0..255) { my $s = decode('" + encoding +
                             "', chr($c), sub { '' }); "
                             "printf \"%d %d\\n\", $c, length $s ? ord $s : 0 }"});
  } else {
    // Python raises an exception on an undefined byte, which is turned into the same 0, so both
    // tools print 256 lines of "code value".
    result = RunProgram(
        "/usr/bin/python3",
        {"-c", "import sys\nfor c in range(256):\n  try: u = ord(bytes([c]).decode('" + encoding +
                   "'))\n  except UnicodeDecodeError: u = 0\n  print(c, u)"});
  }
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  std::map<uint32_t, uint32_t> table;
  std::istringstream lines(result.out);
  uint32_t code = 0, unicode = 0;
  while (lines >> code >> unicode) table[code] = unicode;
  // A tool that is absent or fails leaves the table short. This reports it, and the caller checks
  // the size again before using the table.
  EXPECT_EQ(table.size(), 256u) << tool << " " << encoding;
  return table;
}

TEST(EncodingTable, UnicodeTablesAgreeWithIndependentCodecs) {
  // Where ours differ, by intent: the telling entries, the second codes the
  // standard's tables give space and hyphen, blanks it leaves (the
  // MacRoman mathematical signs, the Apple logo and the Euro, which came
  // later), and names the glyph list maps to other code points (Delta to
  // U+2206 and Omega to U+2126).
  // WinAnsiEncoding's unused codes are bullets.
  const std::map<uint32_t, uint32_t> kWinAnsi = {
      {0x7F, 0x2022}, {0x81, 0x2022}, {0x8D, 0x2022}, {0x8F, 0x2022},
      {0x90, 0x2022}, {0x9D, 0x2022}, {0xA0, 0x20},   {0xAD, 0x2D}};
  // A value of 0 marks a code left blank here that the codecs fill. 0xCA is a plain space here and
  // 0xDB the currency sign U+00A4.
  const std::map<uint32_t, uint32_t> kMacRoman = {
      {0xAD, 0}, {0xB0, 0}, {0xB2, 0},    {0xB3, 0},      {0xB6, 0}, {0xB7, 0},
      {0xB8, 0}, {0xB9, 0}, {0xBA, 0},    {0xBD, 0},      {0xC3, 0}, {0xC5, 0},
      {0xC6, 0}, {0xD7, 0}, {0xCA, 0x20}, {0xDB, 0xA4},   {0xF0, 0}};
  // Only Python's codec gives 0x7F a character. The entry cannot go into the shared map, since
  // Perl agrees with the table there and the check for needless differences would fail.
  std::map<uint32_t, uint32_t> mac_roman_python = kMacRoman;
  mac_roman_python[0x7F] = 0;
  const std::map<uint32_t, uint32_t> kSymbol = {{0x44, 0x2206}, {0x57, 0x2126}};
  struct Case {
    int32_t encoding;
    const char* tool;
    const char* oracle_encoding;
    std::map<uint32_t, uint32_t> differences;  // code -> our value
  };
  // Python ships no codecs for the two Adobe encodings, so Perl alone checks them.
  const Case cases[] = {
      {kEncodingWinAnsi, "perl", "cp1252", kWinAnsi},
      {kEncodingWinAnsi, "python", "cp1252", kWinAnsi},
      {kEncodingMacRoman, "perl", "MacRoman", kMacRoman},
      {kEncodingMacRoman, "python", "mac_roman", mac_roman_python},
      {kEncodingStandard, "perl", "AdobeStandardEncoding", {}},
      {kEncodingSymbol, "perl", "AdobeSymbol", kSymbol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.oracle_encoding);
    const std::map<uint32_t, uint32_t> oracle = OracleTable(c.tool, c.oracle_encoding);
    const uint16_t* ours = GetEncodingUnicodeTable(c.encoding);
    // Control codes below 0x20 are not compared. The size condition keeps oracle.at() from
    // throwing when the tool gave an incomplete table.
    for (uint32_t code = 0x20; code < 256 && oracle.size() == 256; ++code) {
      const auto difference = c.differences.find(code);
      const uint32_t expected =
          difference != c.differences.end() ? difference->second : oracle.at(code);
      EXPECT_EQ(ours[code], expected) << "code " << std::hex << code;
      if (difference != c.differences.end()) {
        // Keeps the lists of differences honest: an entry where the codec already agrees with the
        // table fails. For WinAnsi 0xA0 the codec says U+00A0 and the list 0x20, so the entry is
        // needed.
        EXPECT_NE(oracle.at(code), difference->second) << "not a difference: " << code;
      }
    }
  }
}

// An installed list by name, which the table holds in byte order.
std::map<std::string, uint32_t> InstalledList(const char* path) {
  std::map<std::string, uint32_t> installed;
  std::ifstream file(path);
  // A list that cannot be opened gives an empty map, and the size check in the caller then ends
  // the test.
  EXPECT_TRUE(file) << "aglfn is not installed";
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semicolon = line.find(';');
    EXPECT_NE(semicolon, std::string::npos) << line;
    // EXPECT does not leave the function, so the line is skipped by hand. Otherwise npos + 1 would
    // wrap to 0 and stoul would be handed the start of the name.
    if (semicolon == std::string::npos) continue;
    const std::string name = line.substr(0, semicolon);
    // Reads just the four digits after the semicolon, so a name with several code points keeps its
    // first: dalethatafpatah gives 05D3.
    const uint32_t first = std::stoul(line.substr(semicolon + 1, 4), nullptr, 16);
    // emplace refuses a name that is already there, so a duplicate in the list fails the test.
    EXPECT_TRUE(installed.emplace(name, first).second) << name;
  }
  return installed;
}

TEST(GlyphList, EqualsTheInstalledLists) {
  struct Case {
    const char* path;
    const GlyphListEntry* table;
    uint32_t count;
    uint32_t (*lookup)(ByteStringView);
  };
  const Case cases[] = {
      {"/usr/share/aglfn/glyphlist.txt", kGlyphList, kGlyphListCount, UnicodeFromGlyphName},
      {"/usr/share/aglfn/zapfdingbats.txt", kDingbatsGlyphList, kDingbatsGlyphListCount,
       UnicodeFromDingbatsGlyphName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::map<std::string, uint32_t> installed = InstalledList(c.path);
    // Must stop the test on a mismatch: the loop below indexes the table once per installed name
    // and would run past its end.
    ASSERT_EQ(installed.size(), c.count);
    uint32_t index = 0;
    // std::map visits its names in byte order, so index moves through the table in step with it
    // only while the table is sorted the same way.
    for (const auto& [name, first] : installed) {
      EXPECT_EQ(c.table[index].name, name);
      EXPECT_EQ(c.table[index].unicode, first) << name;
      EXPECT_EQ(c.lookup(name.c_str()), first) << name;
      ++index;
    }
  }
}

// The dingbats' names are read only for dingbats fonts; their other names
// are the standard list's.
TEST(GlyphList, DingbatsNamesOnlyForDingbatsFonts) {
  struct Case {
    const char* name;
    uint32_t unicode;
    uint32_t dingbats_unicode;
  };
  // A suffix is dropped before the dingbats list is searched, so a72.alt reads as a72. Names that
  // list lacks, such as space, A or uni0048, fall back to the standard rules, and a0 is in neither
  // list.
  const Case cases[] = {
      {"a1", 0, 0x2701},        {"a72", 0, 0x274D},      {"a105", 0, 0x2710},
      {"a191", 0, 0x27BE},      {"a72.alt", 0, 0x274D},  {"a0", 0, 0},
      {"space", 0x20, 0x20},    {"A", 0x41, 0x41},       {"uni0048", 0x48, 0x48},
      {"nosuchglyph", 0, 0},    {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeFromGlyphName(c.name), c.unicode) << c.name;
    EXPECT_EQ(UnicodeFromDingbatsGlyphName(c.name), c.dingbats_unicode) << c.name;
  }
}

TEST(GlyphList, CodeFormsAndSuffixes) {
  struct Case {
    const char* name;
    uint32_t unicode;
  };
  // After "uni" the digits must come in groups of four, and the first group is the result:
  // uni00410042 gives 0x41, while uni20A and uni20ACX give 0. After "u" four to six digits are
  // taken, so u123 and u1234567 fail, as do the surrogate D800 and 110000, which lies above the
  // last code point. Whatever follows the first dot is ignored, but .notdef, which starts with
  // one, gives 0.
  const Case cases[] = {
      {"uni20AC", 0x20AC},      {"uni20ac", 0x20AC},        {"uni00410042", 0x41},
      {"uni20AC.sc", 0x20AC},   {"u1F600", 0x1F600},        {"u10FFFF", 0x10FFFF},
      {"u0041", 0x41},          {"A.sc", 0x41},             {"Euro.alt.2", 0x20AC},
      {"dalethatafpatah", 0x05D3},  // several code points: the first
      {"uni20A", 0},            {"uni20ACX", 0},            {"uni2", 0},
      {"u110000", 0},           {"uD800", 0},               {"u123", 0},
      {"u1234567", 0},          {".notdef", 0},             {"", 0},
      {"nosuchglyph", 0},       {"a1", 0},                  {"AE", 0xC6},
      {"zukatakana", 0x30BA},   {"A", 0x41},                {"a", 0x61},
      // Twelve groups: more digits than 64 bits hold.
      {"uni004100420043004400450046004700480049004A004B004C", 0x41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeFromGlyphName(c.name), c.unicode) << c.name;
  }
}

}  // namespace
