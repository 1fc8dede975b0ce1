// The page model's module in the library's module manager: it gives every
// document its resource cache and holds the font globals and the stock
// colour spaces.
#pragma once

#include "pdf/core/pdf_modules.h"
#include "pdf/page/device_color_space.h"
#include "pdf/page/font_globals.h"
#include "pdf/page/pattern_color_space.h"

class PageModule : public PageModuleBase {
 public:
  // The page module installed in the module manager; null without one.
  static PageModule* Current();

  PageModule() = default;

  // A new DocResourceCache.
  void* CreateDocData(PdfDocument* document) override;
  // Releases everything in the document's cache and frees it.
  void ClearDoc(PdfDocument* document) override;
  FontGlobals* GetFontGlobals() { return &font_globals_; }
  // Destroys the stock fonts kept in the font globals.
  void ClearStockFont() { font_globals_.ClearStockFonts(); }
  // The stock space of family 1, 2, 3 or 11; null for any other.
  PdfColorSpace* GetStockCS(int family);

 private:
  FontGlobals font_globals_;
  PdfDeviceColorSpace stock_gray_{kFamilyDeviceGray};
  PdfDeviceColorSpace stock_rgb_{kFamilyDeviceRGB};
  PdfDeviceColorSpace stock_cmyk_{kFamilyDeviceCMYK};
  PdfPatternColorSpace stock_pattern_;
};
