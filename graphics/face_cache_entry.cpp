#include "graphics/face_cache_entry.h"

#include "graphics/graphics_module.h"

FaceCacheEntry::~FaceCacheEntry() {
  // Faces are only ever made under the module: without one there are none.
  if (GraphicsModule* module = GraphicsModule::Get()) {
    kq::CriticalSectionGuard lock(module->GetLock());
    for (FT_Face face : faces) {
      if (face) FT_Done_Face(face);
    }
  }
  MemFree(data);
}

bool FaceCacheEntry::Holds(FT_Face face) const {
  for (FT_Face held : faces) {
    if (held == face) return true;
  }
  return false;
}
