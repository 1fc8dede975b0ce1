/*
 * Loads a FreeType face from the caller's bytes or as a substitute from the font manager, and
 * measures its glyphs. `embedded_` records which way the face came, and the destructor relies on
 * it to release the face the same way. For multiple-master faces the current design is state held
 * in the face itself, so it is set before measuring, and both happen under the graphics module's
 * lock.
 */
#include "graphics/engine_font.h"

#include <ft2build.h>
#include FT_MULTIPLE_MASTERS_H

#include "graphics/font_manager.h"
#include "graphics/glyph_width.h"
#include "graphics/graphics_module.h"
#include "graphics/subst_font_record.h"

namespace {

FontManager* GetFontManager() {
  GraphicsModule* module = GraphicsModule::Get();
  return module ? module->GetFontManager() : nullptr;
}

// Axis 0 is the weight, axis 1 the width.
constexpr FT_UInt kWeightAxis = 0;
constexpr FT_UInt kWidthAxis = 1;

// Axis values are 16.16 fixed point, while the design call takes whole units: 26214400 becomes
// 400.
int32_t IntegerPart(FT_Fixed value) { return static_cast<int32_t>(value >> 16); }

// FreeType keeps coordinates inside the axes; a refusal leaves the design
// as it was, which measures as well.
void SetDesign(FT_Face face, int32_t weight, int32_t width) {
  FT_Long coordinates[2] = {weight, width};
  FT_Set_MM_Design_Coordinates(face, 2, coordinates);
}

}  // namespace

FT_Face CreateFaceFromMemory(const uint8_t* data, uint32_t size) {
  FontManager* manager = GetFontManager();
  if (!manager) return nullptr;
  return manager->LoadFaceFromMemory(data, size, 0);
}

EngineFont::~EngineFont() {
  delete subst_font_;
  if (!face_) return;
  // With this flag set, FT_Done_Face leaves the stream record to its creator; cleared, it frees
  // the record with the face. It must be cleared before the face is released.
  face_->face_flags &= ~FT_FACE_FLAG_EXTERNAL_STREAM;
  if (embedded_) {
    kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
    FT_Done_Face(face_);
  } else {
    GetFontManager()->ReleaseFace(face_);
  }
}

bool EngineFont::LoadEmbedded(const uint8_t* data, uint32_t size) {
  face_ = CreateFaceFromMemory(data, size);
  // The pointer is kept, not a copy, so the bytes must outlive every use of `font_data_`.
  font_data_ = data;
  font_data_size_ = size;
  embedded_ = 1;
  return face_ != nullptr;
}

bool EngineFont::LoadSubst(ByteStringView name, bool truetype, uint32_t flags, int32_t weight,
                           int32_t italic_angle, int32_t code_page, int32_t request_flag) {
  embedded_ = 0;
  request_flag_ = request_flag;
  delete subst_font_;
  subst_font_ = new SubstFontRecord;
  if (!subst_font_) return false;
  FontManager* manager = GetFontManager();
  // Success here does not promise a face: the result is also true when there is no manager or no
  // substitute was found, and GetGlyphWidth then returns 0.
  if (!manager) return true;
  face_ = manager->GetSubstituteFace(name, truetype, flags, weight, italic_angle, code_page,
                                     subst_font_);
  if (face_) {
    font_data_ = face_->stream->base;
    font_data_size_ = static_cast<uint32_t>(face_->stream->size);
  }
  return true;
}

int32_t EngineFont::GetGlyphWidth(uint32_t glyph_index) {
  if (!face_) return 0;
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  if (subst_font_ && (subst_font_->flags & SubstFontRecord::kMultipleMaster)) {
    // Zeros select the default weight and width, so an earlier adjustment of the face does not
    // affect this measurement. The call takes the lock already held here, which must therefore
    // allow re-entry by the same thread.
    AdjustMultipleMasterWidth(glyph_index, 0, 0);
  }
  return MeasureGlyphAdvance(face_, glyph_index);
}

void EngineFont::AdjustMultipleMasterWidth(uint32_t glyph_index, int32_t wanted_width,
                                           int32_t weight) {
  if (!face_ || !FT_HAS_MULTIPLE_MASTERS(face_)) return;
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  FT_MM_Var* axes = nullptr;
  if (FT_Get_MM_Var(face_, &axes) != 0) return;
  if (axes->num_axis > kWidthAxis) {
    const FT_Var_Axis& weight_axis = axes->axis[kWeightAxis];
    const FT_Var_Axis& width_axis = axes->axis[kWidthAxis];
    if (weight == 0) weight = IntegerPart(weight_axis.def);
    int32_t width = IntegerPart(width_axis.def);
    // The advance is measured at both ends of the width axis with the weight already fixed, as
    // weight can change it too. The interpolation then picks the coordinate for the wanted width.
    if (wanted_width != 0) {
      const int32_t minimum = IntegerPart(width_axis.minimum);
      const int32_t maximum = IntegerPart(width_axis.maximum);
      SetDesign(face_, weight, minimum);
      const int32_t at_minimum = MeasureGlyphAdvance(face_, glyph_index);
      SetDesign(face_, weight, maximum);
      const int32_t at_maximum = MeasureGlyphAdvance(face_, glyph_index);
      width = InterpolateWidthCoordinate(minimum, maximum, at_minimum, at_maximum, wanted_width);
    }
    // Also needed after measuring, which leaves the face at its maximum width.
    SetDesign(face_, weight, width);
  }
  // FreeType allocated the axis description, so it is freed through the face's own library, also
  // when the face has too few axes.
  FT_Done_MM_Var(face_->glyph->library, axes);
}
