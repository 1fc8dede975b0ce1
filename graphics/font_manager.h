// The graphics engine's owner of FreeType faces that do not come from a
// document: the process-wide FreeType library, a cache of the faces made
// from system font data (single fonts and TrueType collections) with their
// user counts, and the route of substitution requests to the font mappers.
//
// Locks: the manager's own (recursive) lock first, the graphics module's
// second; nothing takes the manager's lock while holding the module's.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/string_to_ptr_map.h"
#include "platform/core/critical_section.h"

class FontMapperBase;
struct FaceCacheEntry;
struct SubstFontRecord;

class FontManager : public ManagedObject {
 public:
  FontManager();
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // A face for a font a document names but does not embed, or null: the
  // external mapper is asked first, then the manager's own mapper; both fill
  // `record`.
  FT_Face GetSubstituteFace(ByteStringView name, bool truetype, uint32_t flags, int32_t weight,
                            int32_t italic_angle, int32_t code_page, SubstFontRecord* record);

  // A cached single face, counted once more, with its font data; null on a miss.
  FT_Face FindFace(ByteStringView name, int32_t weight, bool italic, uint8_t** font_data);
  // Takes `font_data` (from MemAlloc) also on failure, makes its face and
  // caches it; null, with the data freed, when FreeType refuses it.
  FT_Face AddFace(ByteStringView name, int32_t weight, bool italic, uint8_t* font_data,
                  uint32_t size, int32_t face_index);

  // The face at `face_offset` of a cached collection, loaded into its slot on
  // first use and counted once more, with the collection's data; null on a
  // miss or when the face cannot be had.
  FT_Face FindCachedCollectionFace(uint32_t collection_size, uint32_t checksum,
                                   uint32_t face_offset, uint8_t** font_data);
  // Takes `collection_data` (from MemAlloc) also on failure, caches the
  // collection and returns the face at `face_offset`; null, with nothing
  // cached and the data freed, when that face cannot be had.
  FT_Face CacheCollectionFace(uint32_t collection_size, uint32_t checksum, uint8_t* collection_data,
                              uint32_t face_offset);

  // Opens a face from memory at 64 x 64 pixels under the module's lock;
  // null when FreeType refuses the data or the size, or there is no module.
  FT_Face LoadFaceFromMemory(const uint8_t* data, uint32_t size, int32_t face_index);

  // Counts down the entry holding `face` and destroys it at 0; null and
  // faces no entry holds change nothing.
  void ReleaseFace(FT_Face face);

  // The process-wide FreeType library, made on first use; null when it
  // cannot be made. Called under the module's or the manager's lock.
  FT_Library GetFreeTypeLibrary();

  // Cache keys of single faces, e.g. "Arial,700,I".
  static ByteString SingleFaceKey(ByteStringView name, int32_t weight, bool italic);

 private:
  FaceCacheEntry* LookupEntry(ByteStringView key) const;
  // The face of `entry` at `face_offset`, loaded when its slot is empty.
  FT_Face CollectionSlotFace(FaceCacheEntry* entry, uint32_t face_offset);

  CRITICAL_SECTION lock_;
  FontMapperBase* mapper_ = nullptr;           // the system-font mapper, once there is one
  FontMapperBase* external_mapper_ = nullptr;  // asked first; nothing sets one
  StringToPtrMap face_cache_{10};              // key to FaceCacheEntry
  FT_Library library_ = nullptr;               // kept for the life of the process
};
