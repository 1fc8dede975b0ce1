// Whole-string UTF-8 and UTF-16 conversions for the platform's own files and
// command lines, where Windows' counted-buffer calls would only be in the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq {

// Nullopt for ill-formed UTF-8.
std::optional<std::u16string> WideFromUtf8(std::string_view text);

// Each lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::u16string_view text);

// Nullopt when the text holds a lone surrogate.
std::optional<std::string> StrictUtf8FromWide(std::u16string_view text);

}  // namespace kq
