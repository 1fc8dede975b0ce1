// The graphics engine's font: one FreeType face, made from a font program a
// document embeds or obtained as a shared substitute through the font
// manager. Page-model fonts hold one each and read glyphs from its face.
#pragma once

#include <ft2build.h>

#include <cstdint>
#include FT_FREETYPE_H

#include "base/byte_string.h"
#include "base/memory_manager.h"

struct SubstFontRecord;

class EngineFont {
 public:
  EngineFont() = default;
  // Releases the face: its own under the module's lock, a substitute
  // through the font manager.
  ~EngineFont();
  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

  // Makes the face from an embedded font program that stays the caller's
  // and must outlive this font; false when FreeType refuses it.
  bool LoadEmbedded(const uint8_t* data, uint32_t size);
  // Asks the font manager for a substitute face. True even when none is
  // found: a font without a face is valid (its widths come from the
  // document or are 0). False only when memory runs out for the request.
  bool LoadSubst(ByteStringView name, bool truetype, uint32_t flags, int32_t weight,
                 int32_t italic_angle, int32_t code_page, int32_t request_flag);

  // The glyph's advance in thousandths of an em; 0 without a face or when
  // the glyph cannot be loaded.
  int32_t GetGlyphWidth(uint32_t glyph_index);
  // Puts a multiple-master face at `weight` (the axis default when 0) and at
  // the width coordinate where the glyph measures `wanted_width` (the axis
  // default when 0). Does nothing for other faces.
  void AdjustMultipleMasterWidth(uint32_t glyph_index, int32_t wanted_width, int32_t weight);

  FT_Face GetFace() const { return face_; }
  const SubstFontRecord* GetSubstFont() const { return subst_font_; }
  const uint8_t* GetFontData() const { return font_data_; }
  uint32_t GetFontDataSize() const { return font_data_size_; }
  bool IsEmbedded() const { return embedded_ != 0; }
  int32_t GetRequestFlag() const { return request_flag_; }

 private:
  FT_Face face_ = nullptr;
  SubstFontRecord* subst_font_ = nullptr;  // owned; null for an embedded font
  const uint8_t* font_data_ = nullptr;
  uint32_t font_data_size_ = 0;
  uint32_t reserved_words_[2] = {};
  int32_t embedded_ = 0;
  int32_t request_flag_ = 0;  // kept for the caller, unchanged
};

// Opens face 0 of `data` at 64 x 64 pixels with the font manager's library,
// under the module's lock; null when FreeType refuses the data or there is
// no module or manager.
FT_Face CreateFaceFromMemory(const uint8_t* data, uint32_t size);
