// The partner's checker and toolbar installer, which lie beside setup.
#pragma once

namespace kq_setup {

// 1 when the checker ran and reports a partner toolbar (exit code not 0).
int RunPartnerChecker();

// 1 when the toolbar installer was started and waited for.
int RunPartnerInstaller();

// The installer's parameters for the state's two partner flags.
const char* PartnerInstallerParameters();

}  // namespace kq_setup
