// Glyph advances in thousandths of an em. Advances come from documents'
// font programs, so the arithmetic runs in 64 bits and clamps its result.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

// advance × 1000 / units per em, truncated toward zero and clamped to the
// 32-bit range; with units per em 0 the raw advance (clamped).
int32_t AdvanceInThousandths(int64_t advance, int64_t units_per_em);

// The unscaled advance of `glyph` in thousandths of an em; 0 when the glyph
// cannot be loaded. Called under the graphics module's lock.
int32_t MeasureGlyphAdvance(FT_Face face, uint32_t glyph_index);

// The width-axis coordinate at which a glyph measuring `at_minimum` and
// `at_maximum` at the axis ends measures `wanted`, by linear interpolation
// (64-bit, truncated toward zero), kept inside [minimum, maximum]. Equal
// measures give the maximum.
int32_t InterpolateWidthCoordinate(int32_t minimum, int32_t maximum, int32_t at_minimum,
                                   int32_t at_maximum, int32_t wanted);
