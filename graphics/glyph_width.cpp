/*
 * Measures glyph advances in thousandths of an em and finds the width-axis position that gives a
 * wanted advance. The functions share no state.
 */
#include "graphics/glyph_width.h"

#include <algorithm>
#include <limits>

namespace {

// Glyphs are read unscaled and with their own advances, not the font's.
constexpr FT_Int32 kUnscaledLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;

int32_t ClampTo32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t AdvanceInThousandths(int64_t advance, int64_t units_per_em) {
  if (units_per_em == 0) return ClampTo32(advance);
  // FreeType's advances are longs; keep the product inside 64 bits.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
  advance = std::clamp(advance, -kLimit, kLimit);
  // With 2048 units per em, 1229 gives 1229000 / 2048 = 600, and -1229 gives -600.
  return ClampTo32(advance * 1000 / units_per_em);
}

int32_t MeasureGlyphAdvance(FT_Face face, uint32_t glyph_index) {
  if (FT_Load_Glyph(face, glyph_index, kUnscaledLoadFlags) != 0) return 0;
  return AdvanceInThousandths(face->glyph->metrics.horiAdvance, face->units_per_EM);
}

int32_t InterpolateWidthCoordinate(int32_t minimum, int32_t maximum, int32_t at_minimum,
                                   int32_t at_maximum, int32_t wanted) {
  // Also keeps the division below from dividing by zero.
  if (at_minimum == at_maximum) return maximum;
  const int64_t span = int64_t{maximum} - minimum;
  const int64_t coordinate =
      minimum + span * (int64_t{wanted} - at_minimum) / (int64_t{at_maximum} - at_minimum);
  // For an axis of 200 to 900 measuring 400 and 600 at its ends, a wanted 500 gives 200 + 700 *
  // 100 / 200 = 550; a wanted 700 gives 1250, clamped to 900.
  return static_cast<int32_t>(
      std::clamp<int64_t>(coordinate, std::min(minimum, maximum), std::max(minimum, maximum)));
}
