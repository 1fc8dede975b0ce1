// The one record that setup's pages, its worker and its entry share, alive
// from start to end; no lock guards it (see the worker).
#pragma once

#include <cstdint>

#include "install/common/bounded_path.h"
#include "install/common/error_report.h"
#include "platform/user/window.h"

namespace kq_setup {

struct SetupState {
  kq_install::PathBuffer install_folder = {};
  kq_install::PathBuffer source_folder = {};
  int32_t word_addin = 0;
  int32_t all_users = 1;
  int32_t start_menu = 1;
  int32_t partner_search = 1;
  int32_t partner_home_page = 1;
  char saved_default_printer[kq_install::kPathCapacity] = {};
  char error_text[kq_install::kErrorTextSize] = {};
  RECT page_position = {};
};

SetupState& TheSetupState();

// Restores the state's first values, for a test that runs setup's steps
// more than once in one process.
void ResetSetupState();

constexpr char kSetupCaption[] = "Kovra Quillet Setup";

// A message box with `text`, or with the shared error text when it is null.
void ShowSetupMessage(HWND owner, const char* text);

}  // namespace kq_setup
