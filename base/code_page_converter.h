// Conversion between byte strings and UTF-16 text. Fonts supply converters
// of their own; the default one uses the system's ANSI code page.
#pragma once

#include "base/byte_string.h"
#include "base/wide_string.h"

class CodePageConverter {
 public:
  virtual WideString ToWideString(const ByteString& bytes) const = 0;
  virtual ByteString ToByteString(const WideString& text) const = 0;

 protected:
  ~CodePageConverter() = default;
};

// Converts through the ANSI code page (CP_ACP): UTF-8 unless the machine
// settings name another. Unmappable characters become '?' or U+FFFD; an
// empty source gives an empty result.
const CodePageConverter* GetDefaultCodePageConverter();
