// The render module in the library's module manager: per-document render
// data (cached glyph bitmaps and blocks, under their own lock) and per-page
// render caches.
#pragma once

#include "base/ptr_to_ptr_map.h"
#include "pdf/core/pdf_modules.h"
#include "platform/core/critical_section.h"

class PdfPage;
struct GlyphCacheStore;

class DocRenderData : public ManagedObject {
 public:
  DocRenderData();
  // Destroys every cached bitmap map, frees every cached block and
  // destroys the glyph caches.
  ~DocRenderData();
  DocRenderData(const DocRenderData&) = delete;
  DocRenderData& operator=(const DocRenderData&) = delete;

  CRITICAL_SECTION* GetLock() { return &lock_; }
  GlyphCacheStore* GetGlyphCaches() { return glyph_caches_; }
  // Key -> BitmapCacheRecord (owned).
  PtrToPtrMap& GetBitmapCaches() { return bitmap_caches_; }
  // Key -> a block from MemAlloc (owned).
  PtrToPtrMap& GetBlocks() { return blocks_; }

 private:
  CRITICAL_SECTION lock_;
  GlyphCacheStore* glyph_caches_;  // owned
  PtrToPtrMap bitmap_caches_{10};
  PtrToPtrMap blocks_{10};
};

class PageRenderCache : public ManagedObject {
 public:
  explicit PageRenderCache(PdfPage* page) : page_(page) {}
  // Destroys every font's cache entry.
  ~PageRenderCache();
  PageRenderCache(const PageRenderCache&) = delete;
  PageRenderCache& operator=(const PageRenderCache&) = delete;

  PdfPage* GetPage() const { return page_; }
  // Font -> the font's RenderCacheEntry for this page (owned).
  PtrToPtrMap& GetFontCaches() { return font_caches_; }

 private:
  PdfPage* page_;
  PtrToPtrMap font_caches_{10};
};

class RenderModule : public RenderModuleBase {
 public:
  RenderModule() = default;

  // A new DocRenderData.
  void* CreateDocData(PdfDocument* document) override;
  // Destroys DocRenderData; null is ignored.
  void DestroyDocData(void* data) override;
  // The data used where no document is involved.
  DocRenderData* GetOwnData() { return &own_data_; }
  PageRenderCache* CreatePageCache(PdfPage* page);
  // Null is ignored.
  void DestroyPageCache(PageRenderCache* cache);

 private:
  DocRenderData own_data_;
};
