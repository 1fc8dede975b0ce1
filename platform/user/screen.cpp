/*
 * Asks the current machine settings on each call, and falls back to 1024x768 and 96 for a value
 * that does not parse.
 */
#include "platform/user/screen.h"

#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/settings_table.h"

namespace kq {

ScreenSize CurrentScreenSize() {
  return ParseScreenSize(CurrentMachineSettings()->Value(kScreenSizeSetting))
      .value_or(ScreenSize{1024, 768});
}

int CurrentScreenDpi() {
  return static_cast<int>(
      ParseWholeNumber(CurrentMachineSettings()->Value(kScreenDpiSetting), 1, 10000).value_or(96));
}

}  // namespace kq
