// Names and strings in the machine's store files (registry hives, spooler):
// UTF-16 text written as double-quoted UTF-8, so that the files read well
// and still keep every unit exactly. Inside the quotes \\ and \" stand for
// themselves and \uXXXX (four hex digits) for one UTF-16 unit; the writer
// uses \uXXXX for control characters and lone surrogates only.
#pragma once

#include <string>
#include <string_view>

namespace kq {

std::string QuoteText(std::u16string_view text);

// Reads one quoted text at the start of `*input` and moves past it. False,
// with `*input` unchanged, for anything else: no opening quote, no closing
// one, an unknown escape, ill-formed UTF-8.
bool ReadQuotedText(std::string_view* input, std::u16string* text);

}  // namespace kq
