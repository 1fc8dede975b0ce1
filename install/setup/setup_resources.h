// Setup's resource table: the pages' templates, the pictures the build
// drew for it (splash, side, title and banner images, the partner image)
// and its icons.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// Makes the table the resources of the program's instance.
void RegisterSetupResources(HINSTANCE instance);

}  // namespace kq_setup
