// Type 1 fonts (also MMType1 and the 14 standard fonts): glyphs by name in
// an embedded program, or through a substitute's charmaps.
#pragma once

#include "pdf/page/simple_font.h"

class PdfType1Font : public PdfSimpleFont {
 public:
  PdfType1Font() : PdfSimpleFont(kType1) {}

  // 0-13 by the standard fonts' order; -1 for other fonts.
  int32_t GetStandardFontIndex() const { return standard_index_; }

 protected:
  bool Load() override;
  void LoadGlyphMap() override;

 private:
  static constexpr int32_t kSymbolIndex = 12;
  static constexpr int32_t kDingbatsIndex = 13;

  // Glyphs by name in the face's own (not Unicode) charmap.
  void MapByName(FT_Face face);
  // Glyphs of a substitute: through its symbol charmap, else by Unicode.
  void MapSubstitute(FT_Face face);

  int32_t standard_index_ = -1;
};
