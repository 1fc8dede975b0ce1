// TrueType fonts: glyphs through the face's charmaps, chosen by the
// encoding and the Symbolic and Nonsymbolic flags.
#pragma once

#include "pdf/page/simple_font.h"

class PdfTrueTypeFont : public PdfSimpleFont {
 public:
  PdfTrueTypeFont() : PdfSimpleFont(kTrueType) {}

 protected:
  bool Load() override { return LoadCommon(); }
  void LoadGlyphMap() override;

 private:
  // Symbolic fonts: codes straight through the charmaps; true when done.
  bool MapSymbolic(FT_Face face);
  // Fonts with a known text encoding: glyph names through the charmaps.
  void MapByNames(FT_Face face);
};
