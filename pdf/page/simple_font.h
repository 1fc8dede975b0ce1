// The common part of the one-byte fonts (Type 1, TrueType, Type 3): per code
// its glyph, Unicode value, width and box; the Encoding entry with its
// Differences; widths from Widths or measured from the face; and the
// substitute asked for when the document embeds no program.
#pragma once

#include <cstdint>

#include "pdf/page/encoding_tables.h"
#include "pdf/page/pdf_font.h"

class PdfObject;

class PdfSimpleFont : public PdfFont {
 public:
  static constexpr uint16_t kUnknown = 0xFFFF;  // width or glyph not known

  // A code's box in thousandths of an em, y up; all kUnknown until measured.
  struct CharBox {
    int16_t left, top, right, bottom;
  };

  ~PdfSimpleFont() override;

  bool HasUnicodeEncoding() const override;
  uint32_t GetNextChar(ByteStringView string, int32_t& position) const override;
  int32_t CountChars(ByteStringView string) const override { return string.GetLength(); }
  int32_t AppendChar(char* buffer, uint32_t code) const override;
  int32_t GetCharSize(uint32_t code) const override { return 1; }
  int32_t GlyphFromCharCode(uint32_t code) override;
  int32_t GetCharWidth(uint32_t code, int32_t level) override;
  int32_t GetCharWidthFromFont(uint32_t code) override;
  void GetCharBBox(uint32_t code, IntRect& box, int32_t level) override;
  char32_t UnicodeFromCharCode(uint32_t code) const override { return unicodes_[code & 255]; }
  int32_t CharCodeFromUnicode(char16_t unicode) const override;
  using PdfFont::GetCharWidth;

  int32_t GetBaseEncoding() const { return base_encoding_; }
  bool WidthsFromFont() const { return widths_from_font_; }
  // The glyph name of a code: its Differences name, else its name in the
  // base encoding; null for none. Differences are kept only while loading.
  const char* GetGlyphName(uint32_t code) const;

 protected:
  explicit PdfSimpleFont(int32_t font_type);

  // Descriptor, widths, encoding, face, glyph map, AllCap and metrics.
  bool LoadCommon();
  // The Encoding entry: a base encoding name or a dictionary with
  // BaseEncoding and Differences.
  void ApplyEncoding(const PdfObject* encoding, bool embedded, bool truetype);
  // Asks the font manager for a face like the font.
  void LoadSubst();
  // Fills glyphs_ and unicodes_ from the face.
  virtual void LoadGlyphMap() = 0;
  // Measures a code's box (and width, when Widths is missing) from the face.
  void LoadCharMetrics(uint32_t code);
  // Font box, ascent and descent where the descriptor gave none.
  void ComputeFontMetrics();
  // Whether the font's glyph names are the ZapfDingbats font's: by its
  // encoding or its name. Decided once the encoding is applied.
  bool NamesDingbats() const;
  // A glyph name's Unicode value: through the dingbats' list in a dingbats
  // font, through the standard list alone in any other.
  uint32_t UnicodeOfName(const char* name) const;
  // Every named code's Unicode value through the glyph list.
  void FillUnicodesFromNames();
  // A code whose glyph name no list knows reads as the code's character
  // in the base encoding (StandardEncoding without one), as other readers
  // take it.
  void ReadUnknownNamesByCode();
  // Glyphs of a symbol charmap, already selected: each code through its
  // symbol pages; true when any code found one.
  bool MapSymbolCodes(FT_Face face);
  // Drops the Differences once the glyph map is built.
  void FreeDifferences();
  // `value` in thousandths of an em of the face.
  int32_t ToThousandths(int64_t value) const;
  bool HasMeasuredBox(uint32_t code) const;

  char32_t unicodes_[256] = {};
  uint16_t glyphs_[256];
  ByteString* differences_ = nullptr;  // 256 names, owned, while loading
  int32_t base_encoding_ = kEncodingBuiltin;
  uint16_t widths_[256];
  CharBox boxes_[256];
  bool widths_from_font_ = true;
  bool dingbats_ = false;  // glyph names read as the ZapfDingbats font's

 private:
  void LoadWidths(const PdfDictionary* descriptor);
  void ApplyAllCap();
};
