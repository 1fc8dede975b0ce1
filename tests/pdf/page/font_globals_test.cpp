/*
 * Checks that the fonts and cached glyph data held by the page module and its render caches are
 * made on demand, shared, and freed with their owners. The first test follows a stock font from an
 * empty slot through creation by name and reuse through an alias to clearing and a second
 * creation. The second builds cache trees by hand and tears them down. Objects of a counting class
 * show that render entries are destroyed, while a leaked bitmap, outline or face cache shows up
 * only under LeakSanitizer.
 */
#include "pdf/page/font_globals.h"

#include <gtest/gtest.h>

#include "graphics/point_path.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/glyph_cache.h"
#include "pdf/page/page_module.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/render_module.h"
#include "pdf/page/type1_font.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/pdf/page/page_test_support.h"

namespace {

TEST(FontGlobals, StockFontsAreMadeOnceAndCleared) {
  kqtest::EnsureGraphicsModule();
  pagetest::PageModules modules;
  PageModule* module = PageModule::Current();
  ASSERT_NE(module, nullptr);
  FontGlobals* globals = module->GetFontGlobals();
  // Asking by slot only looks and makes nothing; the font appears there once it has been asked for
  // by name.
  EXPECT_EQ(globals->GetStockFont(4), nullptr);

  PdfFont* helvetica = PdfFont::GetStockFont("Helvetica");
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->GetDocument(), nullptr);
  EXPECT_EQ(helvetica->GetBaseFont(), "Helvetica");
  EXPECT_EQ(helvetica->GetFontDict()->GetString("Encoding"), "WinAnsiEncoding");
  // static_cast checks nothing, so this relies on the stock font being a Type 1 font. The index is
  // also its slot in the globals.
  EXPECT_EQ(static_cast<PdfType1Font*>(helvetica)->GetStandardFontIndex(), 4);
  // An alias finds the same font.
  EXPECT_EQ(PdfFont::GetStockFont("Arial"), helvetica);
  EXPECT_EQ(globals->GetStockFont(4), helvetica);
  EXPECT_EQ(PdfFont::GetStockFont("NoSuchFont"), nullptr);

  PdfFont* courier = PdfFont::GetStockFont("Courier");
  ASSERT_NE(courier, nullptr);
  EXPECT_EQ(courier->GetCharWidth('i'), 600);
  // helvetica and courier must not be used after this call.
  module->ClearStockFont();
  EXPECT_EQ(globals->GetStockFont(4), nullptr);
  EXPECT_EQ(globals->GetStockFont(0), nullptr);
  // Made again after clearing; the module's end destroys it (LeakSanitizer
  // checks).
  EXPECT_NE(PdfFont::GetStockFont("Helvetica"), nullptr);
  // Making these simple fonts must not have loaded any CMaps.
  EXPECT_EQ(globals->GetCjkCaches().CountCMaps(), 0);
  EXPECT_EQ(globals->GetCjkCaches().Builtin(0).cmap_count, 0u);
}

TEST(FontGlobals, GlyphAndRenderCachesTearDown) {
  // Filled by hand, as the renderer would: every bitmap, outline, cache
  // and entry must go with its owner.
  auto* store = new GlyphCacheStore();
  for (PtrToPtrMap& map : store->face_caches) {
    auto* face = new FaceGlyphCache();
    for (const char* size_key : {"12", "24"}) {
      auto* size = new SizeGlyphCache();
      for (uintptr_t glyph = 1; glyph <= 3; ++glyph) {
        auto* cached = new CachedGlyph();
        cached->bitmap = new RasterBitmap();
        ASSERT_NE(cached->bitmap->Allocate(4, 4, kFormat32), nullptr);
        // The keys are small numbers cast to pointers, so tearing down must never follow a key,
        // only the value stored under it.
        size->glyphs[reinterpret_cast<void*>(glyph)] = cached;
      }
      face->sizes[size_key] = size;
    }
    face->outlines[reinterpret_cast<void*>(uintptr_t{7})] = new PointPath();
    map[face] = face;
  }
  // Destroys what the store holds but not the store itself, which is why its count can still be
  // read and it is deleted separately.
  DestroyGlyphCaches(store);
  EXPECT_EQ(store->face_caches[0].GetCount(), 0);
  delete store;

  // Counts its living instances, so the test can see whether the cache destroys its objects
  // through the base class.
  class Counted : public RenderCacheObject {
   public:
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }

   private:
    int* alive_;
  };
  int alive = 0;
  {
    PageRenderCache cache(nullptr);
    for (uintptr_t font = 1; font <= 2; ++font) {
      auto* entry = new RenderCacheEntry();
      entry->objects[0] = new Counted(&alive);
      entry->objects[1] = new Counted(&alive);
      cache.GetFontCaches()[reinterpret_cast<void*>(font)] = entry;
    }
    // Two fonts with two objects each. The cache goes out of scope right after this, and the count
    // must then fall to 0.
    EXPECT_EQ(alive, 4);
  }
  EXPECT_EQ(alive, 0);

  // A document's render data owns a glyph-cache store of its own.
  DocRenderData data;
  ASSERT_NE(data.GetGlyphCaches(), nullptr);
  auto* face = new FaceGlyphCache();
  // The face cache now belongs to data, whose destructor frees it at the end of the test.
  data.GetGlyphCaches()->face_caches[1][face] = face;
}

}  // namespace
