/*
 * Keeps the stock fonts in fixed slots and destroys them together with their dictionaries. An
 * index out of range reads as null and is ignored on writing.
 */
#include "pdf/page/font_globals.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/pdf_font.h"

FontGlobals::FontGlobals() = default;

// The CJK caches go after the stock fonts, as members do.
FontGlobals::~FontGlobals() { ClearStockFonts(); }

PdfFont* FontGlobals::GetStockFont(int32_t index) const {
  return index >= 0 && index < kStandardFontCount ? stock_fonts_[index] : nullptr;
}

void FontGlobals::SetStockFont(int32_t index, PdfFont* font) {
  if (index >= 0 && index < kStandardFontCount) stock_fonts_[index] = font;
}

void FontGlobals::ClearStockFonts() {
  for (PdfFont*& font : stock_fonts_) {
    if (!font) continue;
    // The dictionary is reached through the font, so it must be released before the font is
    // deleted.
    PdfObject::Release(font->GetFontDict());
    delete font;
    font = nullptr;
  }
}
