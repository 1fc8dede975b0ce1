#include "pdf/page/font_charmaps.h"

#include <initializer_list>

bool SelectCharmap(FT_Face face, int platform_id, int encoding_id) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap charmap = face->charmaps[i];
    if (charmap->platform_id == platform_id && charmap->encoding_id == encoding_id) {
      return FT_Set_Charmap(face, charmap) == 0;
    }
  }
  return false;
}

uint32_t SymbolGlyph(FT_Face face, uint32_t code) {
  for (const uint32_t page : {0u, 0xF000u, 0xF100u, 0xF200u}) {
    if (const uint32_t glyph = FT_Get_Char_Index(face, page + code)) return glyph;
  }
  return 0;
}

uint32_t GlyphOfName(FT_Face face, const char* name) {
  if (!FT_HAS_GLYPH_NAMES(face)) return 0;
  return FT_Get_Name_Index(face, const_cast<FT_String*>(name));
}
