// A composite (Type0) font: codes split and map to CIDs by its CMap, and
// its descendant CIDFont draws the CIDs, with widths from W and DW and, for
// vertical writing, advances and origins from W2 and DW2. Also the Chinese
// TrueType fonts that Chinese systems read as GBK-encoded composite fonts.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/cid_metrics.h"
#include "pdf/page/pdf_font.h"

class CidToUnicodeTable;
class FontGlobals;
class PdfCMap;

class PdfCidFont : public PdfFont {
 public:
  PdfCidFont();
  ~PdfCidFont() override;

  bool HasUnicodeEncoding() const override;
  uint32_t GetNextChar(ByteStringView string, int32_t& position) const override;
  int32_t CountChars(ByteStringView string) const override;
  int32_t AppendChar(char* buffer, uint32_t code) const override;
  int32_t GetCharSize(uint32_t code) const override;
  int32_t GlyphFromCharCode(uint32_t code) override;
  int32_t GetCharWidth(uint32_t code, int32_t level) override;
  int32_t GetCharWidthFromFont(uint32_t code) override;
  void GetCharBBox(uint32_t code, IntRect& box, int32_t level) override;
  char32_t UnicodeFromCharCode(uint32_t code) const override;
  int32_t CharCodeFromUnicode(char16_t unicode) const override;
  bool IsVertWriting() const override;
  uint16_t CidFromCharCode(uint32_t code) const override;
  // W2's vertical advance of the CID, else DW2's.
  int16_t GetVertWidth(uint16_t cid) const override;
  // W2's origin of the CID, else half of DW across and DW2's origin down.
  void GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const override;
  using PdfFont::GetCharWidth;

  const PdfCMap* GetCMap() const { return cmap_; }
  int32_t GetCharset() const { return charset_; }
  bool IsCidFontType0() const { return cid_font_type0_; }

 protected:
  bool Load() override;

 private:
  static constexpr int16_t kUnmeasured = static_cast<int16_t>(0xFFFF);
  static constexpr int kAnsiWidthCount = 128;

  // The CMap of the Encoding entry, a predefined name or a stream; false
  // without one.
  bool LoadCMap(FontGlobals* globals);
  // The GBK-encoded Chinese TrueType font.
  bool LoadChineseTrueType();
  // The face's charmap for the CMap's kind of codes.
  void SelectCharmap();
  // Font box, ascent and descent where the descriptor gave none.
  void ComputeFontMetrics();
  // The glyph of a substitute without CIDToGIDMap, found by Unicode.
  int32_t SubstituteGlyph(uint32_t code);
  // The glyph's box in thousandths of an em; empty when it does not load.
  IntRect MeasureGlyph(uint32_t code);
  int32_t ToThousandths(int64_t value) const;

  PdfCMap* cmap_ = nullptr;  // the font globals' or embedded_cmap_
  std::unique_ptr<PdfCMap> embedded_cmap_;
  CidToUnicodeTable* cid_to_unicode_ = nullptr;  // the font globals'
  int32_t charset_ = 0;
  bool cid_font_type0_ = false;
  bool has_descendant_ = true;  // false: the codes stand for no text
  std::unique_ptr<PdfStreamAccessor> cid_to_gid_;
  int16_t default_width_ = 1000;
  bool has_ansi_widths_ = false;  // the Chinese TrueType case
  uint16_t ansi_widths_[kAnsiWidthCount] = {};
  IntRect boxes_[256];  // of codes below 256; left kUnmeasured until measured
  CidMetrics widths_{1};
  int16_t default_origin_y_ = 880;
  int16_t default_advance_y_ = -1000;
  CidMetrics vertical_{3};
};
