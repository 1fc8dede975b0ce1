#include "platform/user/screen.h"

#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/settings_table.h"

namespace kq {

std::optional<ScreenSize> ParseScreenSize(std::string_view value) {
  const size_t x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseWholeNumber(value.substr(0, x), 1, 16384);
  const auto height = ParseWholeNumber(value.substr(x + 1), 1, 16384);
  if (!width || !height) return std::nullopt;
  return ScreenSize{static_cast<int>(*width), static_cast<int>(*height)};
}

bool IsValidScreenSize(std::string_view value) { return ParseScreenSize(value).has_value(); }

ScreenSize CurrentScreenSize() {
  return ParseScreenSize(CurrentMachineSettings()->Value(kScreenSizeSetting))
      .value_or(ScreenSize{1024, 768});
}

int CurrentScreenDpi() {
  return static_cast<int>(
      ParseWholeNumber(CurrentMachineSettings()->Value(kScreenDpiSetting), 1, 10000).value_or(96));
}

}  // namespace kq
