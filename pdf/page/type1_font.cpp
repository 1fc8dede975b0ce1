/*
 * Maps the 256 codes of a Type 1 font to glyphs and characters. Load first recognises the standard
 * fonts and settles their flags, widths and base encoding, then hands over to LoadCommon.
 * LoadGlyphMap sends embedded programs and the two standard symbol fonts through MapByName, and
 * other fonts through MapSubstitute. Either may turn a builtin base encoding into
 * StandardEncoding, which has to happen before the loop asks for glyph names.
 */
#include "pdf/page/type1_font.h"

#include <algorithm>
#include <cstring>

#include "graphics/graphics_module.h"
#include "graphics/standard_fonts.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/font_charmaps.h"

namespace {

constexpr int32_t kCourierFonts = 4;  // standard indices 0-3
constexpr uint16_t kCourierWidth = 600;
// Glyph names are at most 127 characters in Type 1 and CFF programs.
constexpr uint32_t kMaxGlyphName = 128;

// Names that draw nothing: if the program lacks them, MapByName records a space with no known
// glyph instead of trying the raw code.
bool IsSpaceName(const char* name) {
  return std::strcmp(name, ".notdef") == 0 || std::strcmp(name, "space") == 0;
}

}  // namespace

bool PdfType1Font::Load() {
  standard_index_ = StandardFontIndexOf(&base_font_);
  if (standard_index_ >= 0) {
    const bool symbolic = standard_index_ == kSymbolIndex || standard_index_ == kDingbatsIndex;
    const PdfDictionary* descriptor = font_dict_->GetDict("FontDescriptor");
    // Flags in the descriptor win over what the font's name suggests, even for Symbol; the default
    // applies only when the entry is absent.
    flags_ = descriptor && descriptor->KeyExist("Flags")
                 ? static_cast<uint32_t>(descriptor->GetInteger("Flags"))
                 : (symbolic ? kSymbolic : kNonsymbolic);
    if (standard_index_ < kCourierFonts) {
      std::fill(std::begin(widths_), std::end(widths_), kCourierWidth);
    }
    // These two take their own encoding whatever the flags say. Another standard font flagged as
    // not nonsymbolic keeps the base encoding it had.
    if (standard_index_ == kSymbolIndex) {
      base_encoding_ = kEncodingSymbol;
    } else if (standard_index_ == kDingbatsIndex) {
      base_encoding_ = kEncodingZapfDingbats;
    } else if (flags_ & kNonsymbolic) {
      base_encoding_ = kEncodingStandard;
    }
  }
  return LoadCommon();
}

void PdfType1Font::LoadGlyphMap() {
  FT_Face face = engine_font_.GetFace();
  if (!face) return;
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  if (IsEmbedded() || standard_index_ == kSymbolIndex || standard_index_ == kDingbatsIndex) {
    MapByName(face);
  } else {
    MapSubstitute(face);
  }
}

void PdfType1Font::MapByName(FT_Face face) {
  // The program's own charmap, not a Unicode one it may also have.
  if (face->num_charmaps > 0) {
    // If the first charmap is Unicode, the second is taken whatever its encoding; a lone Unicode
    // charmap leaves the selection as it was. The look-ups by raw code below depend on this
    // choice.
    FT_CharMap first = face->charmaps[0];
    if (first->encoding != FT_ENCODING_UNICODE) {
      FT_Set_Charmap(face, first);
    } else if (face->num_charmaps > 1) {
      FT_Set_Charmap(face, face->charmaps[1]);
    }
  }
  const bool symbolic = (flags_ & kSymbolic) != 0;
  // An embedded program's own encoding names the codes the dictionary
  // leaves unnamed; a text font without one reads StandardEncoding.
  const bool own_encoding =
      base_encoding_ == kEncodingBuiltin && IsEmbedded() && IsProgramEncoding(face);
  if (base_encoding_ == kEncodingBuiltin && !own_encoding && !symbolic) {
    base_encoding_ = kEncodingStandard;
  }
  const uint16_t* standard = GetEncodingUnicodeTable(kEncodingStandard);
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = GetGlyphName(code);
    // `name` may point into this buffer, so it is valid for this pass of the loop only.
    char program_name[kMaxGlyphName];
    if (!name && own_encoding && GlyphNameOfCode(face, code, program_name, kMaxGlyphName)) {
      name = program_name;
    }
    if (!name) {
      // A code without a name is left untouched in a text font. A symbolic font tries the raw code
      // and changes the entry only when that finds a glyph.
      if (!symbolic) continue;
      const uint32_t glyph = FT_Get_Char_Index(face, code);
      if (glyph == 0) continue;
      glyphs_[code] = static_cast<uint16_t>(glyph);
      unicodes_[code] = standard[code];
      continue;
    }
    unicodes_[code] = static_cast<char32_t>(UnicodeOfName(name));
    uint32_t glyph = GlyphOfName(face, name);
    // A symbolic font keeps glyph 0 for a name its program lacks; a text font goes on to the space
    // rule or the raw code.
    if (glyph == 0 && !symbolic) {
      if (IsSpaceName(name)) {
        unicodes_[code] = 0x20;
        glyph = kUnknown;
      } else {
        glyph = FT_Get_Char_Index(face, code);
      }
    }
    glyphs_[code] = static_cast<uint16_t>(glyph);
  }
}

void PdfType1Font::MapSubstitute(FT_Face face) {
  // A symbol charmap that maps the codes settles everything, and names are then not consulted.
  if (SelectCharmap(face, kMicrosoftPlatform, kMicrosoftSymbol) && MapSymbolCodes(face)) return;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (base_encoding_ == kEncodingBuiltin) base_encoding_ = kEncodingStandard;
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = GetGlyphName(code);
    // Entries of unnamed codes keep the values they had before.
    if (!name) continue;
    uint32_t unicode = UnicodeOfName(name);
    uint32_t glyph = FT_Get_Char_Index(face, unicode);
    // Only .notdef falls back to the space, for both glyph and character. Any other name without a
    // glyph stores glyph 0 but keeps its own character.
    if (glyph == 0 && std::strcmp(name, ".notdef") == 0) {
      unicode = 0x20;
      glyph = FT_Get_Char_Index(face, unicode);
    }
    unicodes_[code] = static_cast<char32_t>(unicode);
    glyphs_[code] = static_cast<uint16_t>(glyph);
  }
}
