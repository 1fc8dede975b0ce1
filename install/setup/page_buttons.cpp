#include "install/setup/page_buttons.h"

#include "install/setup/page_ids.h"

namespace kq_setup {

SkinButton g_welcome_next, g_welcome_cancel;
SkinButton g_interrupted_finish;
SkinButton g_licence_agree, g_licence_disagree;
SkinButton g_type_default, g_type_custom, g_type_back, g_type_cancel;
SkinButton g_summary_install, g_summary_back, g_summary_cancel;
SkinButton g_folder_browse, g_folder_next, g_folder_back, g_folder_cancel;
SkinButton g_settings_next, g_settings_back, g_settings_cancel;
SkinButton g_success_finish;
SkinButton g_progress_next, g_progress_back, g_progress_cancel;
SkinButton g_partner_next, g_partner_back, g_partner_cancel;

namespace {

const std::vector<PageLook>& PageLooks() {
  static const std::vector<PageLook> looks = {
      {kWelcomePage,
       true,
       kNextButton,
       {{kNextButton, &g_welcome_next}, {kCancelButton, &g_welcome_cancel}}},
      {kInterruptedPage, false, kFinishButton, {{kFinishButton, &g_interrupted_finish}}},
      {kLicencePage,
       false,
       kAgreeButton,
       {{kAgreeButton, &g_licence_agree}, {kDisagreeButton, &g_licence_disagree}}},
      {kInstallTypePage,
       false,
       kDefaultButton,
       {{kDefaultButton, &g_type_default},
        {kCustomButton, &g_type_custom},
        {kBackButton, &g_type_back},
        {kCancelButton, &g_type_cancel}}},
      {kSummaryPage,
       false,
       kInstallButton,
       {{kInstallButton, &g_summary_install},
        {kBackButton, &g_summary_back},
        {kCancelButton, &g_summary_cancel}}},
      {kFolderPage,
       false,
       kNextButton,
       {{kBrowseButton, &g_folder_browse},
        {kNextButton, &g_folder_next},
        {kBackButton, &g_folder_back},
        {kCancelButton, &g_folder_cancel}}},
      {kSettingsPage,
       false,
       kNextButton,
       {{kNextButton, &g_settings_next},
        {kBackButton, &g_settings_back},
        {kCancelButton, &g_settings_cancel}}},
      {kSuccessPage, false, kFinishButton, {{kFinishButton, &g_success_finish}}},
      {kProgressPage,
       false,
       0,
       {{kNextButton, &g_progress_next},
        {kBackButton, &g_progress_back},
        {kCancelButton, &g_progress_cancel}}},
      {kPartnerOfferPage,
       false,
       kNextButton,
       {{kNextButton, &g_partner_next},
        {kBackButton, &g_partner_back},
        {kCancelButton, &g_partner_cancel}}},
      {kPartnerConflictPage,
       true,
       kRetryButton,
       {{kRetryButton, &g_partner_next}, {kExitButton, &g_partner_cancel}}},
  };
  return looks;
}

}  // namespace

const PageLook* FindPageLook(int dialog) {
  for (const PageLook& look : PageLooks()) {
    if (look.dialog == dialog) return &look;
  }
  return nullptr;
}

}  // namespace kq_setup
