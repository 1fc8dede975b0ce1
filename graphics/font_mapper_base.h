// The interface of an object that decides which face stands in for a font a
// document does not embed. The font manager asks an external one first (when
// set) and then its own mapper.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "platform/core/critical_section.h"

struct SubstFontRecord;

class FontMapperBase : public ManagedObject {
 public:
  FontMapperBase() { InitializeCriticalSection(&lock_); }
  virtual ~FontMapperBase() { DeleteCriticalSection(&lock_); }
  FontMapperBase(const FontMapperBase&) = delete;
  FontMapperBase& operator=(const FontMapperBase&) = delete;

  // A face shared through the font manager's cache, or null; fills `record`.
  // `flags` are the font descriptor's Flags; `code_page` 0 when none is given.
  virtual FT_Face ResolveSubstituteFace(ByteStringView name, bool truetype, uint32_t flags,
                                        int32_t weight, int32_t italic_angle, int32_t code_page,
                                        SubstFontRecord* record) = 0;

 protected:
  LPCRITICAL_SECTION GetLock() { return &lock_; }

 private:
  CRITICAL_SECTION lock_;
};
