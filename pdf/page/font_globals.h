// What the page module keeps for fonts across documents: the 14 stock fonts
// (standard fonts outside any document), and the CMap and charset caches of
// composite fonts with the CJK data file they load from.
#pragma once

#include <cstdint>

#include "base/string_to_ptr_map.h"
#include "graphics/builtin_fonts.h"
#include "platform/core/critical_section.h"

class CidToUnicodeTable;
class CjkResource;
class PdfFont;

// Character collections of composite fonts: 0 none, 1 GB1, 2 CNS1,
// 3 Japan1, 4 Korea1, 5 Identity.
constexpr int kCharsetCount = 6;

// The caches of composite fonts. Their entries are made and released by the
// CID font code; the block only holds them.
struct CMapCacheBlock {
  CRITICAL_SECTION lock;
  int32_t package_asked = 0;
  CjkResource* data_file = nullptr;  // the open CJK data file
  StringToPtrMap cmaps{10};          // CMap name -> PdfCMap
  CidToUnicodeTable* cid_to_unicode[kCharsetCount] = {};
};

// Built-in data of one charset: compiled CMaps (32-byte records led by the
// name) and a CID-to-Unicode table. Empty: everything comes from the data
// file.
struct BuiltinCharsetData {
  const void* cmaps = nullptr;
  uint32_t cmap_count = 0;
  const uint16_t* cid_to_unicode = nullptr;
  uint32_t cid_to_unicode_count = 0;
};

class FontGlobals : public ManagedObject {
 public:
  FontGlobals();
  // Clears the stock fonts, then the CMap block.
  ~FontGlobals();
  FontGlobals(const FontGlobals&) = delete;
  FontGlobals& operator=(const FontGlobals&) = delete;

  // The stock font of a standard index (0-13); null until made.
  PdfFont* GetStockFont(int32_t index) const;
  // Keeps `font`, which owns its font dictionary, as the stock font.
  void SetStockFont(int32_t index, PdfFont* font);
  // Destroys the stock fonts, each after its dictionary, and empties the slots.
  void ClearStockFonts();

  CMapCacheBlock& GetCMapCache() { return cmap_cache_; }
  // By charset 0-4; 20 words.
  BuiltinCharsetData* GetBuiltinData() { return builtin_; }

 private:
  PdfFont* stock_fonts_[kStandardFontCount] = {};
  CMapCacheBlock cmap_cache_;
  BuiltinCharsetData builtin_[5];
};
