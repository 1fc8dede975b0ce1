/*
 * Looks up single-byte codes in constant 256-entry tables, chosen either by base encoding number
 * or by FreeType charmap tag. The tag look-ups go through GetEncodingUnicodeTable too, so its
 * range check covers both ways in. One direction indexes the table and the other searches it, and
 * 0 stands for no result in both.
 */
#include "pdf/page/encoding_tables.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The table a FreeType tag addresses; null for the Unicode tag and others.
const uint16_t* TableOfTag(uint32_t tag) {
  switch (tag) {
    case FT_ENCODING_ADOBE_STANDARD:
      return GetEncodingUnicodeTable(kEncodingStandard);
    case FT_ENCODING_ADOBE_EXPERT:
      return GetEncodingUnicodeTable(kEncodingMacExpert);
    case FT_ENCODING_APPLE_ROMAN:
      return GetEncodingUnicodeTable(kEncodingMacRoman);
    case FT_ENCODING_ADOBE_LATIN_1:
      return GetEncodingUnicodeTable(kEncodingWinAnsi);
    case FT_ENCODING_ADOBE_CUSTOM:
      return GetEncodingUnicodeTable(kEncodingPdfDoc);
    case FT_ENCODING_MS_SYMBOL:
      return GetEncodingUnicodeTable(kEncodingTrueTypeSymbol);
    default:
      return nullptr;
  }
}

}  // namespace

const char* GetEncodingGlyphName(int32_t encoding, uint32_t code) {
  // Encoding n sits in row n - 1, so 0 must be turned away before the subtraction; 8 has Unicode
  // values but no row of names.
  if (encoding < kEncodingWinAnsi || encoding > kEncodingPdfDoc || code > 255) return nullptr;
  return kEncodingGlyphNames[encoding - 1][code];
}

const uint16_t* GetEncodingUnicodeTable(int32_t encoding) {
  if (encoding < kEncodingWinAnsi || encoding > kEncodingTrueTypeSymbol) return nullptr;
  return kEncodingUnicodes[encoding - 1];
}

uint32_t UnicodeFromEncoding(uint32_t encoding_or_tag, uint32_t code) {
  // FreeType tags pack four letters into 32 bits, far above the encoding numbers, so one switch
  // can take both without a clash.
  switch (encoding_or_tag) {
    case FT_ENCODING_UNICODE:
      return code;
    case kEncodingPdfDoc:
    case FT_ENCODING_ADOBE_EXPERT:
    case FT_ENCODING_ADOBE_STANDARD:
    case FT_ENCODING_APPLE_ROMAN:
    case FT_ENCODING_ADOBE_LATIN_1: {
      const uint16_t* table = encoding_or_tag == kEncodingPdfDoc
                                  ? GetEncodingUnicodeTable(kEncodingPdfDoc)
                                  : TableOfTag(encoding_or_tag);
      // The mask keeps the index inside the table: code 0x141 reads entry 0x41.
      return table[code & 255];
    }
    default:
      return 0;
  }
}

uint32_t CharCodeFromUnicode(uint32_t tag, uint32_t unicode) {
  if (tag == FT_ENCODING_UNICODE) return unicode;
  const uint16_t* table = TableOfTag(tag);
  if (!table) return 0;
  // Entries are 16 bits wide, so a character above 0xFFFF finds nothing.
  for (uint32_t code = 0; code < 256; ++code) {
    if (table[code] == unicode) return code;
  }
  return 0;
}
