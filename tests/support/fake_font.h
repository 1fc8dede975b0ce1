// A font for page-model tests: set codes, widths, boxes and vertical
// metrics, codes of one or two bytes, and a composite font's answers.
#pragma once

#include <cstdint>
#include <map>

#include "pdf/page/pdf_font.h"

namespace kqtest {

class FakeFont : public PdfFont {
 public:
  struct Glyph {
    int32_t width = 0;
    IntRect box;  // left, top, right, bottom in thousandths, y up
    int16_t vert_width = -1000;
    int16_t origin_x = 500;
    int16_t origin_y = 880;
  };

  // `code_bytes` bytes per code (1 or 2). Two-byte fonts count whole codes
  // only, as a font whose count and reading disagree on a truncated last
  // code does; a composite font answers as a CID font.
  explicit FakeFont(int code_bytes = 1, bool composite = false);

  // The font of `font_dict` in `document` (null for a stock font).
  using PdfFont::SetFontDict;
  void SetGlyph(uint32_t code, const Glyph& glyph) { glyphs_[code] = glyph; }
  // Every code without its own glyph.
  void SetDefaultGlyph(const Glyph& glyph) { default_glyph_ = glyph; }
  void SetVertical(bool vertical) { vertical_ = vertical; }
  // The composite font reads code 32 as one byte.
  void SetSpaceIsOneByte(bool one_byte) { space_one_byte_ = one_byte; }

  bool HasUnicodeEncoding() const override { return true; }
  uint32_t GetNextChar(ByteStringView string, int32_t& position) const override;
  int32_t CountChars(ByteStringView string) const override;
  int32_t AppendChar(char* buffer, uint32_t code) const override;
  int32_t GetCharSize(uint32_t code) const override;
  int32_t GlyphFromCharCode(uint32_t code) override { return static_cast<int32_t>(code); }
  int32_t GetCharWidth(uint32_t code, int32_t level) override { return GlyphOf(code).width; }
  int32_t GetCharWidthFromFont(uint32_t code) override { return GlyphOf(code).width; }
  void GetCharBBox(uint32_t code, IntRect& box, int32_t level) override { box = GlyphOf(code).box; }
  char32_t UnicodeFromCharCode(uint32_t code) const override { return static_cast<char16_t>(code); }
  int32_t CharCodeFromUnicode(char16_t unicode) const override { return unicode; }
  bool IsVertWriting() const override { return vertical_; }
  uint16_t CidFromCharCode(uint32_t code) const override { return static_cast<uint16_t>(code); }
  int16_t GetVertWidth(uint16_t cid) const override { return GlyphOf(cid).vert_width; }
  void GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const override;

 private:
  bool Load() override { return true; }
  const Glyph& GlyphOf(uint32_t code) const;

  int code_bytes_;
  bool vertical_ = false;
  bool space_one_byte_ = false;
  Glyph default_glyph_;
  std::map<uint32_t, Glyph> glyphs_;
};

}  // namespace kqtest
