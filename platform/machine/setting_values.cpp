/*
 * Parses bounded decimal numbers without wrapping, and turns arbitrary bytes into short quoted
 * ASCII for messages.
 */
#include "platform/machine/setting_values.h"

#include <cstdio>

namespace kq {

std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t min, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, so that value * 10 + digit never passes max or wraps: with
    // max 255 and value 25, digit 6 gives (255 - 6) / 10 = 24 and is refused, while 5 gives 25 and
    // passes.
    if (digit > max || value > (max - digit) / 10) return std::nullopt;  // beyond max
    value = value * 10 + digit;
  }
  if (value < min) return std::nullopt;
  return value;
}

std::string QuoteForMessage(std::string_view text) {
  constexpr size_t kShownBytes = 60;
  std::string quoted = "'";
  for (size_t i = 0; i < text.size() && i < kShownBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      quoted += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      quoted += escaped;
    }
  }
  quoted += "'";
  if (text.size() > kShownBytes) quoted += "...";
  return quoted;
}

}  // namespace kq
