// A font for the oracle tests: one byte per code, each code as wide as the
// font dictionary's Widths say from FirstChar on (MissingWidth, else 0, for
// the others), so that text positions follow the file's own metrics.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/page/pdf_font.h"

class PdfDictionary;
class PdfDocument;

namespace kqtest {

class WidthsFont : public PdfFont {
 public:
  WidthsFont(PdfDocument* document, PdfDictionary* font_dict);

  bool HasUnicodeEncoding() const override { return false; }
  uint32_t GetNextChar(ByteStringView string, int32_t& position) const override {
    return position < string.GetLength() ? string[position++] : 0;
  }
  int32_t CountChars(ByteStringView string) const override { return string.GetLength(); }
  int32_t AppendChar(char* buffer, uint32_t code) const override;
  int32_t GetCharSize(uint32_t code) const override { return 1; }
  int32_t GlyphFromCharCode(uint32_t code) override { return static_cast<int32_t>(code); }
  int32_t GetCharWidth(uint32_t code, int32_t level) override { return WidthOf(code); }
  int32_t GetCharWidthFromFont(uint32_t code) override { return WidthOf(code); }
  // The width by the font's ascent and descent.
  void GetCharBBox(uint32_t code, IntRect& box, int32_t level) override;

  // Places a font of this kind for every simple font with Widths in the
  // document, in the document's resource cache.
  static void PlaceForDocument(PdfDocument* document);

 private:
  int32_t WidthOf(uint32_t code) const;

  int32_t first_char_ = 0;
  int32_t missing_width_ = 0;
  int32_t ascent_ = 800;
  int32_t descent_ = -200;
  std::vector<int32_t> widths_;
};

}  // namespace kqtest
