/*
 * Tears glyph caches down from the inside out: glyphs before their size cache, then sizes and
 * outlines before the lock and the face that holds them.
 */
#include "pdf/page/glyph_cache.h"

#include "graphics/point_path.h"
#include "graphics/raster_bitmap.h"
#include "pdf/page/map_release.h"

CachedGlyph::~CachedGlyph() { delete bitmap; }

namespace {

void DestroyFaceCache(FaceGlyphCache* face) {
  ReleaseMapValues<SizeGlyphCache>(face->sizes, [](SizeGlyphCache* size) {
    ReleaseMapValues<CachedGlyph>(size->glyphs, [](CachedGlyph* glyph) { delete glyph; });
    delete size;
  });
  ReleaseMapValues<PointPath>(face->outlines, [](PointPath* outline) { delete outline; });
  DeleteCriticalSection(&face->lock);
  delete face;
}

}  // namespace

void DestroyGlyphCaches(GlyphCacheStore* store) {
  if (!store) return;
  for (PtrToPtrMap& map : store->face_caches) {
    ReleaseMapValues<FaceGlyphCache>(map, DestroyFaceCache);
  }
  DeleteCriticalSection(&store->lock);
}

void DestroyRenderCacheMap(PtrToPtrMap& map) {
  ReleaseMapValues<RenderCacheEntry>(map, [](RenderCacheEntry* entry) {
    // The virtual destructor lets each object go through its base pointer, and deleting an empty
    // slot does nothing.
    delete entry->objects[0];
    delete entry->objects[1];
    delete entry;
  });
}
