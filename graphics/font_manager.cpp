/*
 * Shares FreeType faces between users: a cache entry keeps the font data beside the faces that
 * read from it, with a count of the uses handed out. A mapper first tries one of the Find methods
 * and, on a miss, reads the font data and passes it to AddFace or CacheCollectionFace. ReleaseFace
 * gives a use back, so each face obtained from these four needs one release. The public methods
 * that touch the cache hold the manager's lock throughout.
 */
#include "graphics/font_manager.h"

#include "graphics/face_cache_entry.h"
#include "graphics/font_collection.h"
#include "graphics/font_mapper_base.h"
#include "graphics/freetype_memory.h"
#include "graphics/graphics_module.h"

namespace {

constexpr FT_UInt kFacePixelSize = 64;

}  // namespace

FontManager::FontManager() { InitializeCriticalSection(&lock_); }

FT_Library FontManager::GetFreeTypeLibrary() {
  if (library_) return library_;
  FT_Memory memory = FT_New_Memory();
  library_ = NewFreeTypeLibrary(memory);
  // `library_` stays null after a failure, so the next call starts again with a new memory object.
  if (!library_) FreeFreeTypeMemory(memory);
  return library_;
}

ByteString FontManager::SingleFaceKey(ByteStringView name, int32_t weight, bool italic) {
  ByteString key(name);
  key += ',';
  key += ByteString::FromInteger(weight, 0);
  key += italic ? ",I" : ",N";
  return key;
}

FT_Face FontManager::GetSubstituteFace(ByteStringView name, bool truetype, uint32_t flags,
                                       int32_t weight, int32_t italic_angle, int32_t code_page,
                                       SubstFontRecord* record) {
  // Held while a mapper runs. The mapper calls back into FindFace or AddFace, which enter the same
  // critical section again on this thread.
  kq::CriticalSectionGuard lock(&lock_);
  GetFreeTypeLibrary();
  if (external_mapper_) {
    FT_Face face = external_mapper_->ResolveSubstituteFace(name, truetype, flags, weight,
                                                           italic_angle, code_page, record);
    if (face) return face;
  }
  if (!mapper_) return nullptr;
  return mapper_->ResolveSubstituteFace(name, truetype, flags, weight, italic_angle, code_page,
                                        record);
}

FaceCacheEntry* FontManager::LookupEntry(ByteStringView key) const {
  void* value = nullptr;
  return face_cache_.Lookup(key, value) ? static_cast<FaceCacheEntry*>(value) : nullptr;
}

FT_Face FontManager::FindFace(ByteStringView name, int32_t weight, bool italic,
                              uint8_t** font_data) {
  kq::CriticalSectionGuard lock(&lock_);
  FaceCacheEntry* entry = LookupEntry(SingleFaceKey(name, weight, italic));
  if (!entry) return nullptr;
  *font_data = entry->data;
  // Counts the caller's use; without it, another user's release could close the face while this
  // caller still reads from it.
  ++entry->reference_count;
  return entry->faces[0];
}

FT_Face FontManager::AddFace(ByteStringView name, int32_t weight, bool italic, uint8_t* font_data,
                             uint32_t size, int32_t face_index) {
  kq::CriticalSectionGuard lock(&lock_);
  const ByteString key = SingleFaceKey(name, weight, italic);
  if (LookupEntry(key)) {
    // Already cached: the caller's copy is not needed.
    MemFree(font_data);
    // FindFace counts the new use on the existing entry. The data pointer it fills in is dropped,
    // because AddFace returns only the face.
    uint8_t* cached_data = nullptr;
    return FindFace(name, weight, italic, &cached_data);
  }
  FT_Face face = LoadFaceFromMemory(font_data, size, face_index);
  auto* entry = face ? new FaceCacheEntry(FaceCacheEntry::kSingleFace, font_data, size) : nullptr;
  if (!entry) {
    // FreeType reads a memory face from `font_data` without copying it, so the face is closed
    // before the buffer is freed.
    if (face) {
      kq::CriticalSectionGuard module_lock(GraphicsModule::Get()->GetLock());
      FT_Done_Face(face);
    }
    MemFree(font_data);
    return nullptr;
  }
  entry->italic = italic;
  entry->weight = weight;
  entry->faces[0] = face;
  face_cache_[key] = entry;
  return face;
}

// An offset the header does not list gives index 0, hence the first face. Index 15 is the last
// with a slot. A failed load leaves its slot null and is tried again on the next call.
FT_Face FontManager::CollectionSlotFace(FaceCacheEntry* entry, uint32_t face_offset) {
  const uint32_t index = CollectionFaceIndex(entry->data, entry->size, face_offset);
  if (index >= FaceCacheEntry::kCollectionSlots) return nullptr;
  if (!entry->faces[index]) {
    entry->faces[index] = LoadFaceFromMemory(entry->data, entry->size, static_cast<int32_t>(index));
  }
  return entry->faces[index];
}

FT_Face FontManager::FindCachedCollectionFace(uint32_t collection_size, uint32_t checksum,
                                              uint32_t face_offset, uint8_t** font_data) {
  kq::CriticalSectionGuard lock(&lock_);
  FaceCacheEntry* entry = LookupEntry(CollectionCacheKey(collection_size, checksum));
  if (!entry) return nullptr;
  FT_Face face = CollectionSlotFace(entry, face_offset);
  // Returns before the count rises, so a caller that gets null has nothing to release.
  if (!face) return nullptr;
  *font_data = entry->data;
  ++entry->reference_count;
  return face;
}

FT_Face FontManager::CacheCollectionFace(uint32_t collection_size, uint32_t checksum,
                                         uint8_t* collection_data, uint32_t face_offset) {
  kq::CriticalSectionGuard lock(&lock_);
  const ByteString key = CollectionCacheKey(collection_size, checksum);
  if (LookupEntry(key)) {
    // Already cached: the caller's copy is not needed.
    MemFree(collection_data);
    uint8_t* cached_data = nullptr;
    return FindCachedCollectionFace(collection_size, checksum, face_offset, &cached_data);
  }
  // From here the entry owns the data, and its starting count of 1 is the caller's use.
  auto* entry = new FaceCacheEntry(FaceCacheEntry::kCollection, collection_data, collection_size);
  if (!entry) {
    MemFree(collection_data);
    return nullptr;
  }
  FT_Face face = CollectionSlotFace(entry, face_offset);
  if (!face) {
    delete entry;  // frees the data
    return nullptr;
  }
  face_cache_[key] = entry;
  return face;
}

FT_Face FontManager::LoadFaceFromMemory(const uint8_t* data, uint32_t size, int32_t face_index) {
  GraphicsModule* module = GraphicsModule::Get();
  if (!module) return nullptr;
  // FreeType needs the opening and closing of faces of one library to be serialised.
  kq::CriticalSectionGuard lock(module->GetLock());
  FT_Library library = GetFreeTypeLibrary();
  if (!library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), face_index, &face) != 0) {
    return nullptr;
  }
  if (FT_Set_Pixel_Sizes(face, kFacePixelSize, kFacePixelSize) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// Walks the map because a face does not reveal its key. The count belongs to the entry, not to one
// face: a collection serving faces 0 and 3 to one user each stands at 2, and both stay open until
// the second release.
void FontManager::ReleaseFace(FT_Face face) {
  if (!face) return;
  kq::CriticalSectionGuard lock(&lock_);
  MapPosition position = kMapStartPosition;
  while (position) {
    ByteString key;
    void* value = nullptr;
    face_cache_.GetNextAssoc(position, key, value);
    auto* entry = static_cast<FaceCacheEntry*>(value);
    if (!entry->Holds(face)) continue;
    // A face lives in one entry only.
    if (--entry->reference_count == 0) {
      // Removed first, so the map never points at a destroyed entry.
      face_cache_.RemoveKey(key);
      delete entry;
    }
    return;
  }
}
