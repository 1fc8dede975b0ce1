/*
 * Holds the calling thread for a scaled pause. Each call first moves the driven tick count on by
 * the full pause, then looks up the scale setting and really sleeps for that share of it. The
 * parser also serves as the validity check of the setting.
 */
#include "platform/processes/sleep.h"

#include <chrono>
#include <thread>

#include "platform/core/tick_count.h"
#include "platform/machine/machine_settings.h"

namespace kq {

std::optional<double> ParseSleepScale(std::string_view value) {
  // Digits, at most one point, nothing else: strtod would take more.
  const size_t point = value.find('.');
  if (value.empty() || value.size() > 12 || value.front() == '.' || value.back() == '.' ||
      value.find_first_not_of("0123456789.") != std::string_view::npos ||
      (point != std::string_view::npos && value.find('.', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  double scale = 0;
  // The weight of the next digit; exactly 1 means no point has been met yet. "0.25" gives 0, then
  // 2 * 0.1, then 5 * 0.01 more.
  double fraction = 1;
  for (const char c : value) {
    if (c == '.') {
      fraction = 0.1;
    } else if (fraction == 1) {
      scale = scale * 10 + (c - '0');
    } else {
      scale += (c - '0') * fraction;
      fraction /= 10;
    }
  }
  if (scale > 1) return std::nullopt;
  return scale;
}

bool IsValidSleepScale(std::string_view value) { return ParseSleepScale(value).has_value(); }

}  // namespace kq

void Sleep(DWORD milliseconds) {
  kq::AdvanceDrivenTickCount(milliseconds);
  // A value that does not parse counts as 1, the full pause.
  const double scale =
      kq::ParseSleepScale(kq::CurrentMachineSettings()->Value(kq::kSleepScaleSetting)).value_or(1);
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds * scale));
}
