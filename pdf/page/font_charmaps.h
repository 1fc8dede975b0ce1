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

// Whether the face has a charmap of a platform and encoding.
bool HasCharmap(FT_Face face, int platform_id, int encoding_id);
// Selects the face's charmap of a platform and encoding; false without one.
bool SelectCharmap(FT_Face face, int platform_id, int encoding_id);
// The glyph of a symbol font's code: the first found of the code and the
// code in the F000, F100 and F200 pages; 0 for none.
uint32_t SymbolGlyph(FT_Face face, uint32_t code);
// The glyph named `name`; 0 for none or a face without glyph names.
uint32_t GlyphOfName(FT_Face face, const char* name);

// Whether the selected charmap is a Type 1 or CFF program's own encoding.
bool IsProgramEncoding(FT_Face face);
// The name of the glyph the selected charmap gives `code`, in `name` of
// `size` bytes; false when the code has no glyph or the glyph no name.
bool GlyphNameOfCode(FT_Face face, uint32_t code, char* name, uint32_t size);
// For each glyph of `glyphs` (256, 0 and 0xFFFF for none), the lowest
// character of the face's Microsoft Unicode charmap that selects it, into
// `unicodes`; codes whose glyph it does not name are left as they are.
// The selected charmap is kept. False when the face has no such charmap.
bool UnicodesOfGlyphs(FT_Face face, const uint16_t* glyphs, char32_t* unicodes);
