/*
 * Fills the shared record from the caller's options and turns step numbers into bar positions.
 * LoadOptions looks up the page's controls that SetProgress later writes to; without a page both
 * are null and SetProgress shows nothing.
 */
#include "install/common/install_context.h"

#include <cstring>

#include "install/common/product_names.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"

namespace kq_install {
namespace {

bool CopyFolder(PathBuffer& target, const char* folder) {
  if (std::strlen(folder) >= sizeof target) return false;
  std::strcpy(target, folder);
  CutTrailingSlash(target);
  return true;
}

}  // namespace

InstallContext::InstallContext(int32_t steps) : step_count(steps), printer_name(kPrinterName) {}

bool InstallContext::LoadOptions(const InstallOptions& options) {
  // A folder that does not fit ends the load before the flags and controls are set, though the
  // source folder may already be copied.
  if (!CopyFolder(source_folder, options.source_folder) ||
      !CopyFolder(install_folder, options.install_folder)) {
    return false;
  }
  word_addin = options.word_addin;
  start_menu = options.start_menu;
  all_users = options.all_users;
  owner = options.page;
  progress_bar = options.page ? GetDlgItem(options.page, options.progress_bar_id) : nullptr;
  status_text = options.page ? GetDlgItem(options.page, options.status_label_id) : nullptr;
  return true;
}

void SetProgress(const InstallContext& context, int32_t step, const char* text) {
  if (context.status_text) SetWindowTextA(context.status_text, text);
  if (!context.progress_bar || context.step_count <= 0) return;
  const int64_t span = static_cast<int64_t>(context.progress_high) - context.progress_low;
  // Multiplying before dividing keeps the fraction: in the range 0 to 100, step 3 of 12 gives 300
  // / 12 = 25. The 64-bit span keeps the product from overflowing.
  const int64_t position = context.progress_low + span * step / context.step_count;
  SendMessageA(context.progress_bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace kq_install
