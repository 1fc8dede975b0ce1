// Helpers for reading setting values and quoting them in messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq {

// A plain decimal number (digits only) from `min` to `max`.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t min, uint64_t max);

// Text from a file or a command line made safe for a one-line message:
// quoted, control and non-ASCII bytes as \xNN, long text cut short.
std::string QuoteForMessage(std::string_view text);

}  // namespace kq
