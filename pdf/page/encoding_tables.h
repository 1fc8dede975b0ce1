// The built-in base encodings of simple fonts: glyph names and Unicode
// values by code, generated at build time from encodings/encoding_names.txt
// and the glyph list. The same Unicode tables answer for FreeType's
// charmap encoding tags.
#pragma once

#include <cstdint>

// Base encodings as fonts record them; 0 is the font program's own.
enum BaseEncoding : int32_t {
  kEncodingBuiltin = 0,
  kEncodingWinAnsi = 1,
  kEncodingMacRoman = 2,
  kEncodingMacExpert = 3,
  kEncodingStandard = 4,
  kEncodingSymbol = 5,
  kEncodingZapfDingbats = 6,
  kEncodingPdfDoc = 7,
  kEncodingTrueTypeSymbol = 8,  // Symbol as TrueType fonts map it
};

// Encodings 1-7 by code; null where the encoding has no name.
extern const char* const kEncodingGlyphNames[7][256];
// Encodings 1-8 by code; 0 where the encoding has no character.
extern const uint16_t kEncodingUnicodes[8][256];

// The glyph name of a code in encodings 1-7; null for other encodings and
// for codes the encoding leaves blank.
const char* GetEncodingGlyphName(int32_t encoding, uint32_t code);
// The Unicode table of encodings 1-8; null for any other.
const uint16_t* GetEncodingUnicodeTable(int32_t encoding);
// The Unicode value of `code & 255` in PDFDocEncoding (7) or the table of a
// FreeType tag (Adobe expert, standard, Latin 1, Apple Roman); the code
// itself for the Unicode tag; 0 for anything else.
uint32_t UnicodeFromEncoding(uint32_t encoding_or_tag, uint32_t code);
// The first code 0-255 whose table value is `unicode`, in the table of a
// FreeType tag (Adobe custom, expert, standard, Latin 1, Apple Roman, MS
// symbol); `unicode` itself for the Unicode tag; 0 when there is none.
uint32_t CharCodeFromUnicode(uint32_t tag, uint32_t unicode);
