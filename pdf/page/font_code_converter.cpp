/*
 * Decodes a string by letting the font take one code after another and joining their Unicode
 * texts; encoding is left wholly to the font. The font is borrowed and must outlive the converter.
 */
#include "pdf/page/font_code_converter.h"

#include <vector>

#include "pdf/page/pdf_font.h"

WideString FontCodeConverter::ToWideString(const ByteString& bytes) const {
  std::vector<char16_t, ManagedAllocator<char16_t>> text;
  // Only a first guess: a code may take several bytes or give several UTF-16 units.
  text.reserve(bytes.GetLength());
  const ByteStringView view = bytes.AsView();
  int32_t position = 0;
  while (position < view.GetLength()) {
    const int32_t before = position;
    const uint32_t code = font_->GetNextChar(view, position);
    if (position <= before) break;  // a font that reads nothing must not loop
    // Held in a local so that both pointers below point into the same living string.
    const WideString unicode = font_->GetUnicodeText(code);
    text.insert(text.end(), unicode.GetCStr(), unicode.GetCStr() + unicode.GetLength());
  }
  return WideString(text.data(), static_cast<int32_t>(text.size()));
}

ByteString FontCodeConverter::ToByteString(const WideString& text) const {
  return font_->EncodeText(text);
}
