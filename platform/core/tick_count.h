// GetTickCount: milliseconds as a 32-bit count that wraps after 49.7 days.
// The count comes from the system's clock or from a driven clock: tests drive
// it in-process, and a program run as a process is driven through the
// `tick-count` setting, so that a long time-out passes in a few calls.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

DWORD GetTickCount();

namespace kq {

inline constexpr std::string_view kTickCountSetting = "tick-count";

struct TickCountSetting {
  bool driven = false;  // false: the system's clock
  DWORD start = 0;      // the first call's answer
  DWORD step = 0;       // added on each call after that
};

// "real", "START" or "START+STEP"; nullopt for anything else.
std::optional<TickCountSetting> ParseTickCountSetting(std::string_view value);

// From now on GetTickCount answers `start`, then `start + step`, and so on,
// wrapping past 0xFFFFFFFF.
void DriveTickCount(DWORD start, DWORD step);

// A driven clock moves on by `milliseconds`, as Sleep passes time; the
// system's clock is left alone.
void AdvanceDrivenTickCount(DWORD milliseconds);

// GetTickCount follows the settings again, read afresh at its next call.
void ResetTickCount();

}  // namespace kq
