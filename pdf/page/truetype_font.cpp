/*
 * Fills the 256 glyph and character entries of a TrueType font through the charmaps its face
 * offers. LoadGlyphMap picks the route: by code in MapSymbolic when the font has neither a plain
 * WinAnsi or MacRoman encoding nor the nonsymbolic flag, else by glyph name in MapByNames. Both
 * try charmaps in a fixed order, and each FT_Get_Char_Index call reads the charmap selected last,
 * so selections and look-ups must not be reordered.
 */
#include "pdf/page/truetype_font.h"

#include <cstring>

#include "graphics/graphics_module.h"
#include "pdf/page/font_charmaps.h"

namespace {

// Tells MapByNames what the selected charmap is asked with: the raw code, a Unicode value or a Mac
// Roman code.
enum class CharmapMode { kNone, kSymbol, kUnicode, kMacRoman };

}  // namespace

void PdfTrueTypeFont::LoadGlyphMap() {
  FT_Face face = engine_font_.GetFace();
  if (!face) return;
  // The selected charmap is state of the face, so the lock must cover the whole mapping and not
  // just single calls.
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  // A Differences array rules this out even over WinAnsi, so such a font without the nonsymbolic
  // flag is mapped by code.
  const bool text_encoding =
      (base_encoding_ == kEncodingWinAnsi || base_encoding_ == kEncodingMacRoman) &&
      !differences_;
  if (!text_encoding && !(flags_ & kNonsymbolic) && MapSymbolic(face)) return;
  MapByNames(face);
}

bool PdfTrueTypeFont::MapSymbolic(FT_Face face) {
  const uint16_t* mac_roman = GetEncodingUnicodeTable(kEncodingMacRoman);
  if (SelectCharmap(face, kMicrosoftPlatform, kMicrosoftSymbol) && MapSymbolCodes(face)) {
    // With a base encoding, named codes have their names' characters
    // already; without one, the character of the Unicode charmap that
    // selects the code's glyph stands in, else the Roman table's when the
    // face has a Roman or a Unicode charmap.
    if (base_encoding_ == kEncodingBuiltin) {
      if (SelectCharmap(face, kMacintoshPlatform, kMacintoshRoman) ||
          HasCharmap(face, kMicrosoftPlatform, kMicrosoftUnicode)) {
        for (uint32_t code = 0; code < 256; ++code) unicodes_[code] = mac_roman[code];
      }
      UnicodesOfGlyphs(face, glyphs_, unicodes_);
    }
    return true;
  }
  if (SelectCharmap(face, kMacintoshPlatform, kMacintoshRoman)) {
    bool found = false;
    for (uint32_t code = 0; code < 256; ++code) {
      const uint32_t glyph = FT_Get_Char_Index(face, code);
      glyphs_[code] = static_cast<uint16_t>(glyph);
      unicodes_[code] = mac_roman[code];
      found = found || glyph != 0;
    }
    UnicodesOfGlyphs(face, glyphs_, unicodes_);
    // An embedded face is accepted even when no code has a glyph. Any other needs at least one
    // hit; otherwise the Unicode attempt below overwrites both tables.
    if (IsEmbedded() || found) return true;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    const uint16_t* base = GetEncodingUnicodeTable(base_encoding_);
    bool found = false;
    for (uint32_t code = 0; code < 256; ++code) {
      uint32_t unicode = code;
      // An embedded face is asked with the code itself, so code 0x41 looks up U+0041. Otherwise a
      // Differences name comes first, then the base encoding's table, and 0 if there is neither.
      if (!IsEmbedded()) {
        const bool named = differences_ && !differences_[code].IsEmpty();
        unicode = named ? UnicodeOfName(differences_[code].GetCStr()) : (base ? base[code] : 0);
      }
      unicodes_[code] = static_cast<char32_t>(unicode);
      const uint32_t glyph = FT_Get_Char_Index(face, unicode);
      glyphs_[code] = static_cast<uint16_t>(glyph);
      found = found || glyph != 0;
    }
    if (found) return true;
  }
  // Last resort: the code is the glyph index, so code 65 shows glyph 65. The characters stay as
  // the attempts above left them.
  for (uint32_t code = 0; code < 256; ++code) glyphs_[code] = static_cast<uint16_t>(code);
  return true;
}

// A Unicode charmap wins whatever the flags say. Without one, nonsymbolic fonts try Roman before
// Symbol and the others Symbol before Roman. With none of them the mode stays kNone and the name
// search in the loop does the work.
void PdfTrueTypeFont::MapByNames(FT_Face face) {
  CharmapMode mode = CharmapMode::kNone;
  if (SelectCharmap(face, kMicrosoftPlatform, kMicrosoftUnicode)) {
    mode = CharmapMode::kUnicode;
  } else if (flags_ & kNonsymbolic) {
    if (SelectCharmap(face, kMacintoshPlatform, kMacintoshRoman)) {
      mode = CharmapMode::kMacRoman;
    } else if (SelectCharmap(face, kMicrosoftPlatform, kMicrosoftSymbol)) {
      mode = CharmapMode::kSymbol;
    }
  } else if (SelectCharmap(face, kMicrosoftPlatform, kMicrosoftSymbol)) {
    mode = CharmapMode::kSymbol;
  } else if (SelectCharmap(face, kMacintoshPlatform, kMacintoshRoman)) {
    mode = CharmapMode::kMacRoman;
  }
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = GetGlyphName(code);
    if (!name) {
      glyphs_[code] = IsEmbedded() ? 0 : kUnknown;
      continue;
    }
    const uint32_t unicode = UnicodeOfName(name);
    unicodes_[code] = static_cast<char32_t>(unicode);
    uint32_t glyph = 0;
    switch (mode) {
      case CharmapMode::kSymbol:
        glyph = SymbolGlyph(face, code);
        break;
      case CharmapMode::kUnicode:
        glyph = FT_Get_Char_Index(face, unicode);
        break;
      case CharmapMode::kMacRoman:
        // A Roman charmap is keyed by Mac Roman codes, so the character is converted first: U+00E9
        // is asked for as 0x8E.
        glyph = FT_Get_Char_Index(face, ::CharCodeFromUnicode(FT_ENCODING_APPLE_ROMAN, unicode));
        break;
      case CharmapMode::kNone:
        break;
    }
    // Glyph 0 means not found. A .notdef code then takes the glyph of the space; other names are
    // searched among the face's glyph names, and at last the raw code is tried in the selected
    // charmap.
    if (glyph == 0) {
      if (std::strcmp(name, ".notdef") == 0) {
        glyph = FT_Get_Char_Index(face, 0x20);
      } else {
        glyph = GlyphOfName(face, name);
        if (glyph == 0) glyph = FT_Get_Char_Index(face, code);
      }
    }
    glyphs_[code] = static_cast<uint16_t>(glyph);
  }
}
