/*
 * Feeds CMap text to ToUnicodeMap::Parse and looks codes up in both directions. The first test
 * covers the forms an entry can take, the second a large number of values of two units, the third
 * charset names and damaged input. A code without an entry yields an empty string, and a reverse
 * lookup without a match yields -1.
 */
#include "pdf/page/to_unicode_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const WideString& text) {
  return std::u16string(text.GetCStr(), static_cast<size_t>(text.GetLength()));
}

std::u16string Lookup(const ToUnicodeMap& map, uint32_t code) { return Text(map.Lookup(code)); }

TEST(ToUnicode, EntriesOfEveryForm) {
  ToUnicodeMap map;
  // The last range shows the limit on the high code: <4F12> is taken as 4012, so 4010 to 4012 map
  // to the digits 0, 1 and 2, and 4013 has nothing.
  map.Parse(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "4 beginbfchar\n"
      "<01> <0041>\n"
      "<02> <00410042>\n"
      "<03> <FFFF>\n"
      "<0104> <20AC>\n"
      "endbfchar\n"
      "4 beginbfrange\n"
      "<10> <12> <0061>\n"
      "<20> <22> [<0041> <00420043> <0044>]\n"
      "<30> <31> <D835DC00>\n"
      "<4010> <4F12> <0030>\n"
      "endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  struct Case {
    uint32_t code;
    std::u16string text;
  };
  const Case cases[] = {
      {0x01, u"A"},
      {0x02, u"AB"},
      {0x03, u"\uFFFF"},  // a plain value, not a pointer into the buffer
      {0x0104, u"\u20AC"},
      {0x10, u"a"},
      {0x12, u"c"},
      {0x20, u"A"},
      {0x21, u"BC"},
      {0x22, u"D"},
      {0x30, std::u16string{0xD835, 0xDC00}},
      {0x31, std::u16string{0xD835, 0xDC01}},  // the last unit counts up
      {0x4010, u"0"},
      {0x4012, u"2"},  // the high code keeps the low code's first byte
      {0x4013, u""},
      {0x4F12, u""},
      {0x04, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(map, c.code), c.text) << std::hex << c.code;

  // Reverse: the lowest code with the one-unit value; values of several
  // units never match.
  EXPECT_EQ(map.ReverseLookup(u'A'), 0x01);
  EXPECT_EQ(map.ReverseLookup(0xFFFF), 0x03);
  // B occurs only inside AB and BC, so it has no code of its own.
  EXPECT_EQ(map.ReverseLookup(u'B'), -1);
  EXPECT_EQ(map.ReverseLookup(0xD835), -1);
  EXPECT_EQ(map.GetCharset(), 0);
}

TEST(ToUnicode, MoreThan65535BufferUnits) {
  // 40,000 codes of two units each fill 80,000 units.
  std::string cmap = "beginbfchar\n";
  char entry[40];
  for (uint32_t code = 0; code < 40000; ++code) {
    // The first unit repeats every 100 codes but the second is the code itself, so a value read
    // from the wrong offset shows up.
    std::snprintf(entry, sizeof entry, "<%04X> <%04X%04X>\n", code, 0x4E00 + code % 100,
                  code & 0xFFFF);
    cmap += entry;
  }
  cmap += "endbfchar\n";
  ToUnicodeMap map;
  map.Parse(ByteStringView(cmap.data(), static_cast<int32_t>(cmap.size())));
  // At two units a code, the values before 32767 fill 65534 units and those before 32768 fill
  // 65536, so the pair straddles the 16-bit limit.
  for (const uint32_t code : {0u, 32767u, 32768u, 39999u}) {
    EXPECT_EQ(Lookup(map, code),
              (std::u16string{static_cast<char16_t>(0x4E00 + code % 100), static_cast<char16_t>(code)}))
        << code;
  }
}

TEST(ToUnicode, CharsetWordsAndBrokenInput) {
  const struct {
    const char* word;
    int32_t charset;
  } charsets[] = {{"/Adobe-GB1-UCS2", 1}, {"/Adobe-CNS1-UCS2", 2}, {"/Adobe-Japan1-UCS2", 3},
                  {"/Adobe-Korea1-UCS2", 4}, {"/Adobe-Identity-UCS", 0}};
  for (const auto& c : charsets) {
    ToUnicodeMap map;
    const std::string text = std::string("/CMapName ") + c.word + " def";
    map.Parse(text.c_str());
    EXPECT_EQ(map.GetCharset(), c.charset) << c.word;
  }
  // Cut short, unbalanced and out-of-order input ends without entries it
  // cannot read.
  for (const char* text :
       {"beginbfchar <01>", "beginbfrange <01> <05>", "beginbfrange <01> <05> [<0041>",
        "beginbfrange <05> <01> <0041> endbfrange", "beginbfchar <01> <> endbfchar",
        "beginbfrange <FFFFFFFF> <FFFFFFFF> <0041> endbfrange"}) {
    ToUnicodeMap map;
    map.Parse(text);
    // Code 5 is probed because several of these ranges name it, among them the reversed <05> <01>.
    EXPECT_EQ(Lookup(map, 5), u"") << text;
  }
  ToUnicodeMap widest;
  // The highest 32-bit code: a counter stepped past it would wrap to 0, so the range has to end on
  // it.
  widest.Parse("beginbfrange <FFFFFFFF> <FFFFFFFF> <0041> endbfrange");
  EXPECT_EQ(Lookup(widest, 0xFFFFFFFF), u"A");
}

}  // namespace
