/*
 * Finds and selects charmaps of a FreeType face and turns codes, names and characters into glyphs
 * or back. Look-ups by code use whichever charmap is selected, so a caller selects one first.
 * UnicodesOfGlyphs switches the charmap for its own walk, which is why callers must not share the
 * face unlocked.
 */
#include "pdf/page/font_charmaps.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The face's first charmap of a platform and encoding; null for none.
FT_CharMap FindCharmap(FT_Face face, int platform_id, int encoding_id) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap charmap = face->charmaps[i];
    if (charmap->platform_id == platform_id && charmap->encoding_id == encoding_id) return charmap;
  }
  return nullptr;
}

}  // namespace

bool HasCharmap(FT_Face face, int platform_id, int encoding_id) {
  return FindCharmap(face, platform_id, encoding_id) != nullptr;
}

bool SelectCharmap(FT_Face face, int platform_id, int encoding_id) {
  const FT_CharMap charmap = FindCharmap(face, platform_id, encoding_id);
  // Finding a charmap is not enough: FreeType can still refuse to select it, and that counts as
  // failure too.
  return charmap && FT_Set_Charmap(face, charmap) == 0;
}

uint32_t SymbolGlyph(FT_Face face, uint32_t code) {
  // Code 0x41 is tried as 0x41, 0xF041, 0xF141 and 0xF241; glyph 0 means missing, so the search
  // goes on past it.
  for (const uint32_t page : {0u, 0xF000u, 0xF100u, 0xF200u}) {
    if (const uint32_t glyph = FT_Get_Char_Index(face, page + code)) return glyph;
  }
  return 0;
}

uint32_t GlyphOfName(FT_Face face, const char* name) {
  if (!FT_HAS_GLYPH_NAMES(face)) return 0;
  return FT_Get_Name_Index(face, const_cast<FT_String*>(name));
}

bool IsProgramEncoding(FT_Face face) {
  // A face can have no charmap selected, and then there is no encoding to read.
  if (!face->charmap) return false;
  switch (face->charmap->encoding) {
    case FT_ENCODING_ADOBE_STANDARD:
    case FT_ENCODING_ADOBE_EXPERT:
    case FT_ENCODING_ADOBE_CUSTOM:
    case FT_ENCODING_ADOBE_LATIN_1:
      return true;
    default:
      return false;
  }
}

bool GlyphNameOfCode(FT_Face face, uint32_t code, char* name, uint32_t size) {
  // A buffer of at least one byte is needed, as name[0] is read at the end. FreeType cuts a longer
  // name to fit and still ends it with a zero.
  if (!FT_HAS_GLYPH_NAMES(face) || size == 0) return false;
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (glyph == 0 || FT_Get_Glyph_Name(face, glyph, name, size) != 0) return false;
  return name[0] != '\0';
}

bool UnicodesOfGlyphs(FT_Face face, const uint16_t* glyphs, char32_t* unicodes) {
  // Remembered before SelectCharmap replaces it, to be put back after the walk.
  FT_CharMap kept = face->charmap;
  if (!SelectCharmap(face, kMicrosoftPlatform, kMicrosoftUnicode)) return false;
  // (glyph, code) of the codes that have a glyph, sorted by glyph.
  std::vector<std::pair<uint16_t, uint32_t>> wanted;
  for (uint32_t code = 0; code < 256; ++code) {
    if (glyphs[code] != 0 && glyphs[code] != 0xFFFF) wanted.emplace_back(glyphs[code], code);
  }
  // Sorting by glyph allows a binary search for each character, and puts codes that share a glyph
  // side by side.
  std::sort(wanted.begin(), wanted.end());
  std::vector<bool> named(256, false);
  FT_UInt glyph = 0;
  // Characters come in increasing order: the first found is the lowest.
  for (FT_ULong unicode = FT_Get_First_Char(face, &glyph); glyph != 0 && unicode <= 0xFFFF;
       unicode = FT_Get_Next_Char(face, unicode, &glyph)) {
    auto at = std::lower_bound(wanted.begin(), wanted.end(), glyph,
                               [](const auto& entry, FT_UInt key) { return entry.first < key; });
    // If codes 65 and 97 both select glyph 36, the first character with glyph 36 is written to
    // both. A later character with that glyph finds them named and changes nothing.
    for (; at != wanted.end() && at->first == glyph; ++at) {
      if (named[at->second]) continue;
      named[at->second] = true;
      unicodes[at->second] = static_cast<char32_t>(unicode);
    }
  }
  if (kept) FT_Set_Charmap(face, kept);
  return true;
}
