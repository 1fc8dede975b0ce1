// Conversion between the legacy Windows code pages and UTF-16 through iconv.
#pragma once

#include <string_view>

#include "platform/core/windows_types.h"
#include "platform/text/conversion_output.h"

namespace kq {

// iconv's name for a code page, or null for one this platform does not offer.
const char* IconvNameOfCodePage(UINT code_page);

// Each invalid or incomplete byte sequence gives U+FFFD for its first byte,
// or fails the conversion when `fail_on_invalid`.
ConversionStatus IconvToUtf16(const char* charset, std::string_view input, bool fail_on_invalid,
                              ConversionOutput<WCHAR>& output);

// Each character the code page cannot hold, and each lone surrogate, gives
// `default_char` and sets `*used_default_char`.
ConversionStatus IconvFromUtf16(const char* charset, std::u16string_view input, char default_char,
                                bool* used_default_char, ConversionOutput<char>& output);

}  // namespace kq
