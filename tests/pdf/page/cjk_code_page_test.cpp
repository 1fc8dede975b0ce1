// Codes of the CJK code pages and Unicode, both ways: bytes a code page
// cannot read and characters it cannot write give 0, not a replacement.
#include <gtest/gtest.h>

#include "pdf/page/cjk_code_page.h"

namespace {

TEST(CidFontCodePage, CodesAndUnicodeBothWays) {
  struct Case {
    uint32_t code_page;
    uint32_t code;
    uint16_t unicode;
  };
  const Case cases[] = {
      {932, 0x82A0, 0x3042}, {932, 0x41, 0x41},   {932, 0xB1, 0xFF71},
      {936, 0xB0A1, 0x554A}, {950, 0xA440, 0x4E00}, {949, 0xB0A1, 0xAC00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    EXPECT_EQ(UnicodeFromCodePageCode(c.code_page, c.code), c.unicode);
    EXPECT_EQ(CodePageCodeFromUnicode(c.code_page, c.unicode), c.code);
  }
}

TEST(CidFontCodePage, WhatCannotConvertGivesZero) {
  // A lead byte alone, a lead byte with a byte no code follows it with, and
  // two single-byte characters are not one character.
  EXPECT_EQ(UnicodeFromCodePageCode(932, 0x82), 0);
  EXPECT_EQ(UnicodeFromCodePageCode(932, 0x8120), 0);
  EXPECT_EQ(UnicodeFromCodePageCode(936, 0xFF), 0);
  EXPECT_EQ(UnicodeFromCodePageCode(932, 0x4142), 0);
  // Characters the code page lacks are not written as "?".
  EXPECT_EQ(CodePageCodeFromUnicode(932, 0x00E9), 0u);
  EXPECT_EQ(CodePageCodeFromUnicode(949, 0x0E01), 0u);
  EXPECT_EQ(CodePageCodeFromUnicode(936, 0xD800), 0u);
}

}  // namespace
