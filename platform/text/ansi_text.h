// Whole-string conversions between the ANSI code page and UTF-16, for the
// A forms of calls that forward to their W forms. A character that the code
// page lacks becomes "?", as Windows' own A forms make it.
#pragma once

#include <string>
#include <string_view>

namespace kq {

std::u16string WideFromAnsi(std::string_view text);
std::string AnsiFromWide(std::u16string_view text);

}  // namespace kq
