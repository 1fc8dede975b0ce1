// Sleep, scaled by the `sleep-scale` setting so that a program's long pauses
// pass quickly in tests; a driven tick count (tick_count.h) moves on by the
// whole pause, as if it had passed.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

void Sleep(DWORD milliseconds);

namespace kq {

inline constexpr std::string_view kSleepScaleSetting = "sleep-scale";

// A decimal number from 0 to 1 ("0", "0.25", "1").
std::optional<double> ParseSleepScale(std::string_view value);
bool IsValidSleepScale(std::string_view value);

}  // namespace kq
