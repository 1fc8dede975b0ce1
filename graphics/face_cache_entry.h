// One entry of the font manager's face cache: a single face, or up to 16
// faces of one TrueType collection, over font data the entry owns.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/memory_manager.h"

struct FaceCacheEntry : public ManagedObject {
  enum Kind : int32_t { kSingleFace = 1, kCollection = 2 };
  // Faces beyond this index of a collection are never cached.
  static constexpr uint32_t kCollectionSlots = 16;

  // Takes `data` (from MemAlloc); the reference count starts at 1.
  FaceCacheEntry(Kind kind, uint8_t* data, uint32_t size) : kind(kind), data(data), size(size) {}
  // Releases every face under the graphics module's lock, then frees the data.
  ~FaceCacheEntry();
  FaceCacheEntry(const FaceCacheEntry&) = delete;
  FaceCacheEntry& operator=(const FaceCacheEntry&) = delete;

  bool Holds(FT_Face face) const;

  Kind kind;
  int32_t italic = 0;  // single face only
  int32_t weight = 0;  // single face only
  // A single face sits in slot 0; a collection's face i in slot i once loaded.
  FT_Face faces[kCollectionSlots] = {};
  uint8_t* data;
  uint32_t size;
  int32_t reference_count = 1;
};
