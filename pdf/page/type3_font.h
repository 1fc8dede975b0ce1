// Type 3 fonts: every glyph is a content stream of the font (a glyph
// procedure) that the content interpreter runs; its d0 or d1 operator gives
// the glyph's width and box.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/ptr_to_ptr_map.h"
#include "pdf/page/simple_font.h"

class PdfForm;

// One glyph procedure, parsed.
struct Type3CharProc : public ManagedObject {
  Type3CharProc() = default;
  ~Type3CharProc();
  Type3CharProc(const Type3CharProc&) = delete;
  Type3CharProc& operator=(const Type3CharProc&) = delete;

  Matrix matrix;
  PdfForm* form = nullptr;  // owned; null when the procedure draws nothing
  int32_t width = 0;        // thousandths of text space
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  // The resources the form was parsed with.
  const PdfDictionary* resources = nullptr;
};

class PdfType3Font : public PdfSimpleFont {
 public:
  // Glyph procedures nest at most this deep: text of a Type 3 font inside
  // a glyph of one stops there.
  static constexpr int32_t kMaxLevel = 4;

  PdfType3Font() : PdfSimpleFont(kType3) {}
  ~PdfType3Font() override;

  int32_t GetCharWidth(uint32_t code, int32_t level) override;
  void GetCharBBox(uint32_t code, IntRect& box, int32_t level) override;
  using PdfFont::GetCharWidth;

  // The parsed procedure of a code; null at level kMaxLevel or deeper, for
  // a code without procedure, or when the procedure does not parse.
  Type3CharProc* GetCharProc(uint32_t code, int32_t level);
  // The resources of the content that shows text in the font, for
  // procedures without resources of their own; null when none.
  void SetPageResources(PdfDictionary* resources) { page_resources_ = resources; }
  const Matrix& GetFontMatrix() const { return font_matrix_; }
  // Widths from Widths, in thousandths of text space.
  int32_t GetWidthFromDict(uint32_t code) const { return code < 256 ? widths3_[code] : 0; }

 protected:
  bool Load() override;
  void LoadGlyphMap() override {}

 private:
  // Parses the procedure of `code` at `level` + 1; null when it has none.
  Type3CharProc* BuildCharProc(uint32_t code, int32_t level);

  int32_t widths3_[256] = {};
  PdfDictionary* char_procs_ = nullptr;
  PdfDictionary* page_resources_ = nullptr;
  PdfDictionary* font_resources_ = nullptr;
  PtrToPtrMap char_proc_cache_{10};  // code -> Type3CharProc (owned)
  // Procedures of this font being parsed, one inside another's text.
  int32_t building_depth_ = 0;
  Matrix font_matrix_;
};
