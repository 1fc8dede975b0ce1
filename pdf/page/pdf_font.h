// A font of a document as text objects and the content interpreter see it:
// how a string splits into character codes, which glyph of which font
// program draws each code, each code's width and box, and the Unicode text
// it stands for. Simple fonts read one byte per code; composite fonts read
// codes of their CMap and may write vertically. Glyphs come from the engine
// font inside: the embedded program, or a substitute.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/geometry.h"
#include "base/memory_manager.h"
#include "base/wide_string.h"
#include "graphics/engine_font.h"

class FontCodeConverter;
class PdfDictionary;
class PdfDocument;
class PdfStreamAccessor;
class ToUnicodeMap;

class PdfFont : public ManagedObject {
 public:
  enum FontType : int32_t { kType1 = 1, kTrueType = 2, kType3 = 3, kComposite = 4 };
  // Bits of Flags.
  static constexpr uint32_t kFixedPitch = 1;
  static constexpr uint32_t kSymbolic = 4;
  static constexpr uint32_t kNonsymbolic = 32;
  static constexpr uint32_t kItalic = 64;
  static constexpr uint32_t kAllCap = 0x10000;

  // The font of a font dictionary by its Subtype; null when it does not
  // load. The dictionary stays the caller's and must outlive the font.
  static PdfFont* Load(PdfDocument* document, PdfDictionary* font_dict);
  // The page module's stock font of a standard font name or alias, made on
  // first use over a dictionary of its own with no document; null for other
  // names or without a page module.
  static PdfFont* GetStockFont(ByteStringView name);

  PdfFont(const PdfFont&) = delete;
  PdfFont& operator=(const PdfFont&) = delete;
  virtual ~PdfFont();

  int32_t GetFontType() const { return font_type_; }
  // Null for a stock font, which belongs to no document.
  PdfDocument* GetDocument() const { return document_; }
  PdfDictionary* GetFontDict() const { return font_dict_; }
  bool IsCIDFont() const { return font_type_ == kComposite; }
  const ByteString& GetBaseFont() const { return base_font_; }
  uint32_t GetFlags() const { return flags_; }
  // Thousandths of an em, y up (top above bottom).
  const IntRect& GetFontBBox() const { return font_box_; }
  int32_t GetStemV() const { return stem_v_; }
  int32_t GetAscent() const { return ascent_; }
  int32_t GetDescent() const { return descent_; }
  int32_t GetItalicAngle() const { return italic_angle_; }
  EngineFont& GetEngineFont() { return engine_font_; }
  // Whether the font's own program draws it.
  bool IsEmbedded() const { return font_file_ != nullptr; }
  // Text to bytes of this font and back.
  const FontCodeConverter* GetCodeConverter() const { return code_converter_; }

  // Whether codes map to Unicode through a known encoding.
  virtual bool HasUnicodeEncoding() const = 0;
  // The code at `position` of `string`; `position` moves past it.
  virtual uint32_t GetNextChar(ByteStringView string, int32_t& position) const = 0;
  // The number of codes in `string`.
  virtual int32_t CountChars(ByteStringView string) const = 0;
  // Writes the code's bytes to `buffer` (room for 4) and returns their count.
  virtual int32_t AppendChar(char* buffer, uint32_t code) const = 0;
  // Bytes of the code in a string.
  virtual int32_t GetCharSize(uint32_t code) const = 0;
  // The glyph index of the code; -1 for none.
  virtual int32_t GlyphFromCharCode(uint32_t code) = 0;
  // Advance in thousandths of text space; `level` is the Type 3 nesting.
  virtual int32_t GetCharWidth(uint32_t code, int32_t level) = 0;
  virtual int32_t GetCharWidthFromFont(uint32_t code) = 0;
  // The glyph's box in thousandths of text space, y up (top above bottom).
  virtual void GetCharBBox(uint32_t code, IntRect& box, int32_t level) = 0;
  // The code's character (a code point, past 0xFFFF too) by the font's
  // encoding; 0 for none.
  virtual char32_t UnicodeFromCharCode(uint32_t code) const = 0;
  // The first code whose character is `unicode`; -1 for none.
  virtual int32_t CharCodeFromUnicode(char16_t unicode) const = 0;

  // Composite fonts only: vertical writing, where each code advances by its
  // CID's vertical advance and is placed by its vertical origin.
  virtual bool IsVertWriting() const { return false; }
  virtual uint16_t CidFromCharCode(uint32_t code) const { return static_cast<uint16_t>(code); }
  virtual int16_t GetVertWidth(uint16_t cid) const { return 0; }
  virtual void GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const { vx = vy = 0; }

  // The code's text: from the ToUnicode map when it holds the code (a map
  // naming Identity-H or -V holds every code), else its character by the
  // encoding; empty for none.
  WideString GetUnicodeText(uint32_t code);
  // The code of a character: the lowest in the ToUnicode map, else by the
  // encoding; -1 for none.
  int32_t GetCharCode(char16_t unicode);
  // The codes of every UTF-16 unit of `text`, as bytes of this font.
  ByteString EncodeText(const WideString& text);
  void AppendCharCode(ByteString& string, uint32_t code) const;
  int32_t GetCharWidth(uint32_t code) { return GetCharWidth(code, 0); }

 protected:
  explicit PdfFont(int32_t font_type);
  // The font's dictionary (not owned) and the document it belongs to.
  void SetFontDict(PdfDocument* document, PdfDictionary* font_dict) {
    document_ = document;
    font_dict_ = font_dict;
  }
  // Reads the dictionary's own entries; false when the font is unusable.
  virtual bool Load() = 0;
  // Flags, angle, stems, ascent, descent, box and the embedded program.
  void LoadFontDescriptor(const PdfDictionary* descriptor);

  PdfDocument* document_ = nullptr;
  EngineFont engine_font_;
  FontCodeConverter* code_converter_ = nullptr;  // owned
  int32_t font_type_;
  ByteString base_font_;
  PdfStreamAccessor* font_file_ = nullptr;  // the document cache's
  PdfDictionary* font_dict_ = nullptr;
  ToUnicodeMap* to_unicode_ = nullptr;  // owned, made on first text query
  bool to_unicode_loaded_ = false;
  uint32_t flags_ = kNonsymbolic;
  IntRect font_box_;
  int32_t stem_v_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t italic_angle_ = 0;

 private:
  // BaseFont, then the class's Load.
  bool LoadFont();
  // The ToUnicode map, loaded on first use; null when the font has none.
  const ToUnicodeMap* GetToUnicodeMap();
};
