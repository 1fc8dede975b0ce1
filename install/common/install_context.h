// The record that setup's installation steps and uninstall's removal steps
// share, with the progress page's controls they report to.
#pragma once

#include <cstdint>

#include "install/common/bounded_path.h"
#include "platform/user/window.h"

namespace kq_install {

// How far the printer installation went; the rollback undoes by it.
enum ProgressState : int32_t {
  kNothingAdded = 0,
  kPortAdded = 1,
  kDriverFilesCopying = 2,
  kDriverAdded = 3,
  kPrinterAdded = 4,
};

// What the worker hands over from the wizard's choices.
struct InstallOptions {
  const char* source_folder = "";
  const char* install_folder = "";
  int32_t word_addin = 0;
  int32_t start_menu = 0;
  int32_t all_users = 0;
  HWND page = nullptr;
  int progress_bar_id = 1018;
  int status_label_id = 1020;
};

struct InstallContext {
  explicit InstallContext(int32_t step_count);

  // Copies the folders (one trailing slash cut), the flags and the page's
  // controls. False when a folder does not fit.
  bool LoadOptions(const InstallOptions& options);

  PathBuffer source_folder = {};
  PathBuffer install_folder = {};
  PathBuffer driver_directory = {};
  // The outermost folder setup made for the install folder (empty when
  // that was there already): removal takes it too, once it is empty.
  PathBuffer created_folder = {};
  HWND owner = nullptr;
  HWND progress_bar = nullptr;
  HWND status_text = nullptr;
  int32_t word_addin = 0;
  int32_t all_users = 0;
  int32_t start_menu = 0;
  int32_t progress_state = kNothingAdded;
  int32_t progress_low = 0;
  int32_t progress_high = 100;
  int32_t step_count;
  const char* printer_name;
};

// Sets the status label's text and the bar's position for `step`.
void SetProgress(const InstallContext& context, int32_t step, const char* text);

}  // namespace kq_install
