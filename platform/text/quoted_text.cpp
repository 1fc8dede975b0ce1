/*
 * Writes UTF-16 text as a quoted UTF-8 string and reads it back. QuoteText copies plain runs whole
 * and escapes the units between them; ReadQuotedText undoes this and moves the caller's view past
 * the closing quote, so successive fields can be read from one line.
 */
#include "platform/text/quoted_text.h"

#include <cstdio>
#include <optional>

#include "platform/core/hex_digit.h"
#include "platform/text/utf_conversion.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

// QuoteText steps over well-formed pairs first, so only lone surrogates, which UTF-8 cannot hold,
// are escaped here.
bool NeedsEscape(char16_t unit) {
  return unit < 0x20 || unit == 0x7F || IsHighSurrogate(unit) || IsLowSurrogate(unit);
}

bool IsPairAt(std::u16string_view text, size_t index) {
  return index + 1 < text.size() && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]);
}

std::optional<char16_t> ParseHexUnit(std::string_view digits) {
  // A slice cut short by the end of the input fails here.
  if (digits.size() != 4) return std::nullopt;
  char16_t unit = 0;
  for (char digit : digits) {
    const int value = HexDigitValue(digit);
    if (value < 0) return std::nullopt;
    unit = static_cast<char16_t>(unit * 16 + value);
  }
  return unit;
}

}  // namespace

std::string QuoteText(std::u16string_view text) {
  std::string quoted = "\"";
  size_t plain_start = 0;
  const auto flush_plain = [&](size_t end) {
    quoted += Utf8FromWide(text.substr(plain_start, end - plain_start));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsPairAt(text, i)) {
      ++i;  // a well-formed pair is plain text
      continue;
    }
    if (unit != u'\\' && unit != u'"' && !NeedsEscape(unit)) continue;
    flush_plain(i);
    if (unit == u'\\' || unit == u'"') {
      quoted += '\\';
      quoted += static_cast<char>(unit);
    } else {
      // Six characters and the NUL take seven bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      quoted += escape;
    }
    plain_start = i + 1;
  }
  flush_plain(text.size());
  quoted += '"';
  return quoted;
}

bool ReadQuotedText(std::string_view* input, std::u16string* text) {
  std::string_view rest = *input;
  if (rest.empty() || rest.front() != '"') return false;
  rest.remove_prefix(1);
  // Gathered locally so that a failed read leaves both of the caller's values unchanged.
  std::u16string result;
  for (;;) {
    // Searching bytes is sound because UTF-8 never uses these two values inside a longer
    // character.
    const size_t special = rest.find_first_of("\"\\");
    if (special == std::string_view::npos) return false;
    const std::optional<std::u16string> plain = WideFromUtf8(rest.substr(0, special));
    if (!plain) return false;
    result += *plain;
    const char found = rest[special];
    rest.remove_prefix(special + 1);
    if (found == '"') break;
    if (rest.empty()) return false;
    if (rest.front() == '\\' || rest.front() == '"') {
      result += static_cast<char16_t>(rest.front());
      rest.remove_prefix(1);
    } else if (rest.front() == 'u') {
      const std::optional<char16_t> unit = ParseHexUnit(rest.substr(1, 4));
      if (!unit) return false;
      result += *unit;
      // The letter u and its four digits.
      rest.remove_prefix(5);
    } else {
      return false;
    }
  }
  *text = std::move(result);
  *input = rest;
  return true;
}

}  // namespace kq
