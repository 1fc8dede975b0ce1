// Charmap helpers of the simple fonts' glyph maps. Callers hold the
// graphics module's lock.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

// Platform and encoding IDs of the charmaps fonts care for.
constexpr int kMicrosoftPlatform = 3;
constexpr int kMicrosoftSymbol = 0;
constexpr int kMicrosoftUnicode = 1;
constexpr int kMacintoshPlatform = 1;
constexpr int kMacintoshRoman = 0;

// Selects the face's charmap of a platform and encoding; false without one.
bool SelectCharmap(FT_Face face, int platform_id, int encoding_id);
// The glyph of a symbol font's code: the first found of the code and the
// code in the F000, F100 and F200 pages; 0 for none.
uint32_t SymbolGlyph(FT_Face face, uint32_t code);
// The glyph named `name`; 0 for none or a face without glyph names.
uint32_t GlyphOfName(FT_Face face, const char* name);
