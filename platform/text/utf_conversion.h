// UTF-8 to UTF-16 and back, written out here rather than through iconv: this
// is the ANSI code page's path and carries most conversions.
#pragma once

#include <string_view>

#include "platform/core/windows_types.h"
#include "platform/text/conversion_output.h"

namespace kq {

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

// Each ill-formed sequence becomes one U+FFFD per maximal subpart (as
// Unicode recommends), or fails the conversion when `fail_on_invalid`.
ConversionStatus Utf8ToUtf16(std::string_view input, bool fail_on_invalid,
                             ConversionOutput<WCHAR>& output);

// Each lone surrogate becomes U+FFFD, or fails when `fail_on_invalid`.
ConversionStatus Utf16ToUtf8(std::u16string_view input, bool fail_on_invalid,
                             ConversionOutput<char>& output);

inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace kq
