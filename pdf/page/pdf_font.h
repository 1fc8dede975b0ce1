// A font of a document as text objects and the content interpreter see it:
// how a string splits into character codes, and each code's width and box.
// Simple fonts read one byte per code; composite fonts read codes of their
// CMap and may write vertically.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"
#include "base/geometry.h"
#include "base/memory_manager.h"

class PdfFont : public ManagedObject {
 public:
  enum FontType : int32_t { kType1 = 1, kTrueType = 2, kType3 = 3, kComposite = 4 };

  PdfFont(const PdfFont&) = delete;
  PdfFont& operator=(const PdfFont&) = delete;
  virtual ~PdfFont() = default;

  int32_t GetFontType() const { return font_type_; }
  bool IsCIDFont() const { return font_type_ == kComposite; }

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

  // Composite fonts only: vertical writing, where each code advances by its
  // CID's vertical advance and is placed by its vertical origin.
  virtual bool IsVertWriting() const { return false; }
  virtual uint16_t CidFromCharCode(uint32_t code) const { return static_cast<uint16_t>(code); }
  virtual int16_t GetVertWidth(uint16_t cid) const { return 0; }
  virtual void GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const { vx = vy = 0; }

 protected:
  explicit PdfFont(int32_t font_type) : font_type_(font_type) {}

 private:
  int32_t font_type_;
};
