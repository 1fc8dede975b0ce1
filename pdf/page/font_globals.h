// What the page module keeps for fonts across documents: the 14 stock fonts
// (standard fonts outside any document), and the CMap and charset caches of
// composite fonts with the CJK data file they load from.
#pragma once

#include <cstdint>

#include "graphics/builtin_fonts.h"
#include "pdf/page/cjk_caches.h"

class PdfCMap;
class PdfFont;

class FontGlobals : public ManagedObject {
 public:
  FontGlobals();
  // Clears the stock fonts, then the CMap and charset caches.
  ~FontGlobals();
  FontGlobals(const FontGlobals&) = delete;
  FontGlobals& operator=(const FontGlobals&) = delete;

  // The stock font of a standard index (0-13); null until made.
  PdfFont* GetStockFont(int32_t index) const;
  // Keeps `font`, which owns its font dictionary, as the stock font.
  void SetStockFont(int32_t index, PdfFont* font);
  // Destroys the stock fonts, each after its dictionary, and empties the slots.
  void ClearStockFonts();

  // The predefined CMap of the name, loaded on first use and kept.
  PdfCMap* GetCMap(ByteStringView name, bool ask_for_package) {
    return cjk_.GetCMap(name, ask_for_package);
  }
  // The charset's CID-to-Unicode table (1-5), made on first use.
  CidToUnicodeTable* GetCidToUnicode(int32_t charset, bool ask_for_package) {
    return cjk_.GetCidToUnicode(charset, ask_for_package);
  }
  // `reload`: loads every cached CMap and table again (once the CJK data
  // file is there); otherwise destroys them.
  void ClearCaches(bool reload) { cjk_.ClearCaches(reload); }
  // The CMap and charset caches, the data file and the compiled lists.
  CjkCaches& GetCjkCaches() { return cjk_; }

 private:
  PdfFont* stock_fonts_[kStandardFontCount] = {};
  CjkCaches cjk_;
};
