// A run of text: character codes of the text state's font placed from an
// origin, with TJ adjustments kept as kerning marks between them.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "pdf/page/page_object.h"

class PdfTextObject : public PdfPageObject {
 public:
  // A code that is no character: the position entry before it holds the TJ
  // adjustment, in thousandths of text space.
  static constexpr uint32_t kKerningMark = 0xFFFFFFFF;

  PdfTextObject() : PdfPageObject(kTextObject) {}
  ~PdfTextObject() override;

  float GetPosX() const { return pos_x_; }
  float GetPosY() const { return pos_y_; }
  void SetPosition(float x, float y);
  int32_t CountItems() const { return count_; }
  uint32_t GetCode(int32_t index) const { return Codes()[index]; }
  // Entry i - 1 belongs to code i: a character's offset from the origin, or
  // a kerning mark's adjustment. Null below two codes.
  const float* GetPositions() const { return positions_; }

  // Fills the object from the strings of Tj/TJ and the adjustments between
  // them (`count` - 1 of them), then computes positions and box; `level`
  // as for CalcPositionData.
  void SetSegments(const ByteString* strings, const float* kernings, int32_t count,
                   int32_t level = 0);
  // For each character: its offset and the offset plus its advance.
  void GetCharPositions(float* out) const;
  // The text state's 2x2 part with the origin.
  Matrix GetTextMatrix() const;
  // Positions of the characters and the box; with `advance_x` and
  // `advance_y`, also how far the text moves the text position. `level` is
  // the nesting of Type 3 glyphs the text is shown in.
  void CalcPositionData(float* advance_x, float* advance_y, float horz_scale, int32_t level = 0);

  void Transform(const Matrix& matrix) override;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
  const uint32_t* Codes() const { return count_ < 2 ? &single_code_ : codes_; }
  void FreeArrays();
  // The codes of `strings`, filled into `total` entries at most; returns the
  // entries filled.
  int32_t FillCodes(const ByteString* strings, const float* kernings, int32_t count, int32_t total);

  float pos_x_ = 0;
  float pos_y_ = 0;
  int32_t count_ = 0;
  uint32_t single_code_ = 0;    // the code while count is below 2
  uint32_t* codes_ = nullptr;   // count codes from 2 on
  float* positions_ = nullptr;  // count - 1 entries from 2 on
};
