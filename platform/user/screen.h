// The screen the windows stand on: its size from the `screen-size` setting
// ("1024x768") and its resolution from `screen-dpi`.
#pragma once

#include "platform/machine/setting_forms.h"

namespace kq {

ScreenSize CurrentScreenSize();
int CurrentScreenDpi();

}  // namespace kq
