// Text to a font's bytes and back, in the shape of the base layer's code-page
// converters: each code of a string becomes its Unicode text, each UTF-16
// unit its code.
#pragma once

#include "base/code_page_converter.h"
#include "base/memory_manager.h"

class PdfFont;

class FontCodeConverter final : public CodePageConverter, public ManagedObject {
 public:
  explicit FontCodeConverter(PdfFont* font) : font_(font) {}

  WideString ToWideString(const ByteString& bytes) const override;
  ByteString ToByteString(const WideString& text) const override;

  PdfFont* GetFont() const { return font_; }

 private:
  PdfFont* font_;
};
