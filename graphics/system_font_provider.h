// How the font mapper sees the fonts installed on the system. A font
// handle is the system's own (an HFONT for GDI); the mapper owns the
// provider and ends it with Destroy.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"

class FontMapper;

using SystemFontHandle = void*;

class SystemFontProvider : public ManagedObject {
 public:
  virtual void Destroy() = 0;
  // Reports every installed face to the mapper's AddInstalledFont; true.
  virtual bool EnumerateInstalledFonts(FontMapper* mapper) = 0;
  // A font for the request, or null; `*standard` is set when a standard
  // font's name was replaced by its TrueType face.
  virtual SystemFontHandle CreateMatchingFont(int32_t weight, bool italic, int32_t charset,
                                              int32_t pitch_and_family, ByteStringView face_name,
                                              bool* standard) = 0;
  virtual SystemFontHandle LookupFontHandle(ByteStringView face_name) = 0;
  // The bytes of a table (tag in the big-endian form of its letters, 0 for
  // the whole font); with a null buffer its size; 0 on failure.
  virtual uint32_t ReadFontTable(SystemFontHandle font, uint32_t tag, uint8_t* buffer,
                                 uint32_t size) = 0;
  virtual bool QueryFaceName(SystemFontHandle font, ByteString* name) = 0;
  virtual bool QueryCharset(SystemFontHandle font, int32_t* charset) = 0;
  virtual void ReleaseFontHandle(SystemFontHandle font) = 0;

 protected:
  // Only Destroy ends a provider.
  virtual ~SystemFontProvider() = default;
};
