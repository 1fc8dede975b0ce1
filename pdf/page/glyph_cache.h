// The render data's caches of drawn glyphs, per face and per size, and the
// per-page caches of fonts. The renderer fills them; the page model only
// tears them down with the document or page.
#pragma once

#include "base/ptr_to_ptr_map.h"
#include "base/string_to_ptr_map.h"
#include "platform/core/critical_section.h"

class PointPath;
class RasterBitmap;

// One drawn glyph.
struct CachedGlyph : public ManagedObject {
  CachedGlyph() = default;
  ~CachedGlyph();
  CachedGlyph(const CachedGlyph&) = delete;
  CachedGlyph& operator=(const CachedGlyph&) = delete;

  RasterBitmap* bitmap = nullptr;  // owned
  int32_t left = 0;
  int32_t top = 0;
};

// The glyphs of one face at one size and matrix.
struct SizeGlyphCache : public ManagedObject {
  PtrToPtrMap glyphs{10};  // glyph index -> CachedGlyph (owned)
};

// One face's caches.
struct FaceGlyphCache : public ManagedObject {
  FaceGlyphCache() { InitializeCriticalSection(&lock); }
  FaceGlyphCache(const FaceGlyphCache&) = delete;
  FaceGlyphCache& operator=(const FaceGlyphCache&) = delete;

  CRITICAL_SECTION lock;
  StringToPtrMap sizes{10};   // size key -> SizeGlyphCache (owned)
  PtrToPtrMap outlines{10};   // glyph index -> PointPath (owned)
};

// A document's glyph caches: two maps from a face to its FaceGlyphCache.
struct GlyphCacheStore : public ManagedObject {
  GlyphCacheStore() { InitializeCriticalSection(&lock); }
  GlyphCacheStore(const GlyphCacheStore&) = delete;
  GlyphCacheStore& operator=(const GlyphCacheStore&) = delete;

  CRITICAL_SECTION lock;
  PtrToPtrMap face_caches[2] = {PtrToPtrMap(10), PtrToPtrMap(10)};
};

// Destroys every face cache of both maps (sizes with their glyphs, then
// outlines, then the face's maps and lock), then the store's lock; the
// store itself stays the caller's to free.
void DestroyGlyphCaches(GlyphCacheStore* store);

// An object a page's render cache keeps for a font.
class RenderCacheObject : public ManagedObject {
 public:
  virtual ~RenderCacheObject() = default;
};

// A page's render cache entry for one font: two objects, both owned.
struct RenderCacheEntry : public ManagedObject {
  RenderCacheObject* objects[2] = {};
};

// Destroys each RenderCacheEntry of `map` with its two objects and empties
// the map.
void DestroyRenderCacheMap(PtrToPtrMap& map);
