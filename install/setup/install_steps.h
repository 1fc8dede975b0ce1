// The body of the installation, run by the progress page's worker.
#pragma once

#include "install/common/install_context.h"

namespace kq_setup {

constexpr int32_t kSetupStepCount = 11;

// 1 on success, also when the user declines reinstalling; 0 with the text
// to show in the shared error text.
int RunInstallSteps(kq_install::InstallContext& context);

// The steps with the setup state's folders and choices, reporting to the
// bar 1018 and label 1020 of `page` (which may be null). A folder that does
// not fit fails with its text formatted.
int RunInstallStepsFromState(HWND page);

}  // namespace kq_setup
