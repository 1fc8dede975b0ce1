/*
 * Creates and destroys the render data kept for a document or a page, and frees what its caches
 * own. Document data travels as a void pointer, so DestroyDocData must be given what CreateDocData
 * returned.
 */
#include "pdf/page/render_module.h"

#include "pdf/core/module_manager.h"
#include "pdf/page/bitmap_cache_record.h"
#include "pdf/page/glyph_cache.h"
#include "pdf/page/map_release.h"

void ModuleManager::InitRenderModule() { SetRenderModule(new RenderModule()); }

DocRenderData::DocRenderData() : glyph_caches_(new GlyphCacheStore()) {
  if (!glyph_caches_) FatalOutOfMemory("glyph caches");
  InitializeCriticalSection(&lock_);
}

DocRenderData::~DocRenderData() {
  // The maps hold bare pointers, so each kind of value is freed explicitly before the maps
  // themselves go.
  ReleaseMapValues<BitmapCacheRecord>(bitmap_caches_,
                                      [](BitmapCacheRecord* record) { delete record; });
  ReleaseMapValues<void>(blocks_, [](void* block) { MemFree(block); });
  // Must precede the delete, because it works on the store.
  DestroyGlyphCaches(glyph_caches_);
  delete glyph_caches_;
  DeleteCriticalSection(&lock_);
}

PageRenderCache::~PageRenderCache() { DestroyRenderCacheMap(font_caches_); }

void* RenderModule::CreateDocData(PdfDocument*) { return new DocRenderData(); }

// The cast is needed for the destructor to run.
void RenderModule::DestroyDocData(void* data) { delete static_cast<DocRenderData*>(data); }

PageRenderCache* RenderModule::CreatePageCache(PdfPage* page) { return new PageRenderCache(page); }

void RenderModule::DestroyPageCache(PageRenderCache* cache) { delete cache; }
