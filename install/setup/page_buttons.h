// The wizard's skinned push buttons: one global object per push button of
// the pages, alive for the whole program, attached anew to its button each
// time the page opens. The partner-conflict page borrows the partner offer
// page's Next and Cancel objects for its Retry and Exit.
#pragma once

#include <vector>

#include "install/setup/skin_button.h"

namespace kq_setup {

extern SkinButton g_welcome_next, g_welcome_cancel;
extern SkinButton g_interrupted_finish;
extern SkinButton g_licence_agree, g_licence_disagree;
extern SkinButton g_type_default, g_type_custom, g_type_back, g_type_cancel;
extern SkinButton g_summary_install, g_summary_back, g_summary_cancel;
extern SkinButton g_folder_browse, g_folder_next, g_folder_back, g_folder_cancel;
extern SkinButton g_settings_next, g_settings_back, g_settings_cancel;
extern SkinButton g_success_finish;
extern SkinButton g_progress_next, g_progress_back, g_progress_cancel;
extern SkinButton g_partner_next, g_partner_back, g_partner_cancel;

struct PageButton {
  int id;
  SkinButton* button;
};

// What the shared routines need of a page when it opens.
struct PageLook {
  int dialog;
  // Centres itself on the screen and records its place (the first page of
  // a run, and the partner-conflict page).
  bool centres_itself;
  int default_button;  // focused when the page opens; 0: none (all disabled)
  std::vector<PageButton> buttons;
};

// The page of that dialog id, or null.
const PageLook* FindPageLook(int dialog);

}  // namespace kq_setup
