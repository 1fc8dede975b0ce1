// Glyph names to Unicode, as fonts name their glyphs: the standard glyph
// list, the dingbats' list (a1 ...) for dingbats fonts only (both generated
// at build time), and the "uniXXXX" and "uXXXX[XX]" forms.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"

struct GlyphListEntry {
  const char* name;
  uint32_t unicode;  // the first code point where the list gives several
};

// Sorted by name (byte order).
extern const GlyphListEntry kGlyphList[];
extern const uint32_t kGlyphListCount;
// The names of the ZapfDingbats font's glyphs, which other fonts use for
// glyphs of their own ("a72" may draw an "H").
extern const GlyphListEntry kDingbatsGlyphList[];
extern const uint32_t kDingbatsGlyphListCount;

// The Unicode value of a glyph name; 0 when it names none. "uni" with four
// hexadecimal digits (the first group where more follow) and "u" with four
// to six are read first; otherwise the part before the first "." is looked
// up in the list.
uint32_t UnicodeFromGlyphName(ByteStringView name);
// The same for a dingbats font: its own list first.
uint32_t UnicodeFromDingbatsGlyphName(ByteStringView name);
