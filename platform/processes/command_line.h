// Command lines split into arguments as Windows programs split them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Blanks and tabs outside double quotes separate arguments. The first
// argument, the program, ends at the first blank outside quotes and its
// quotes are only dropped. In the others:
//  - a double quote begins or ends a quoted part; "" inside a quoted part
//    is one literal quote;
//  - backslashes before a quote: each pair gives one backslash, and an odd
//    one left over makes the quote literal; other backslashes are literal.
// A quoted part left open runs to the end of the line.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace kq
