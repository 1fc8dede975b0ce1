#include "install/setup/page_templates.h"

#include "install/setup/page_ids.h"
#include "install/setup/setup_texts.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {
namespace {

constexpr DWORD kPageStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
constexpr DWORD kCheckBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kTextBox =
    WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
constexpr int kNoId = -1;

// The row of buttons along the bottom: three places from the left.
constexpr int kButtonTop = 169;
constexpr int kButtonHeight = 14;
constexpr int kLeftPlace = 115;
constexpr int kMiddlePlace = 167;
constexpr int kRightPlace = 229;
constexpr int kButtonWidth = 50;

kq::DialogControl PushButton(int id, std::string_view text, int x, DWORD extra = 0) {
  return {"Button", text, id, kButton | extra, x, kButtonTop, kButtonWidth, kButtonHeight};
}

kq::DialogControl Label(std::string_view text, int x, int y, int width, int height, int id = kNoId,
                        DWORD extra = kShown) {
  return {"Static", text, id, extra | SS_LEFT, x, y, width, height};
}

// The pages with the tall image on the left and a title image beside it.
kq::DialogTemplate SidePage(int id, std::string_view title_bitmap,
                            std::vector<kq::DialogControl> controls) {
  std::vector<kq::DialogControl> all = {
      {"Static", "#117", kSideImage, kShown | SS_BITMAP, 0, 0, 96, 164},
      {"Static", title_bitmap, kNoId, kShown | SS_BITMAP, 96, 0, 190, 41},
  };
  all.insert(all.end(), controls.begin(), controls.end());
  return {id, kWizardTitle, kPageStyle | WS_SYSMENU, 0, 0, 286, 190, "Arial", 9, std::move(all)};
}

// The pages with the banner across the top.
kq::DialogTemplate BannerPage(int id, std::vector<kq::DialogControl> controls,
                              DWORD menu = WS_SYSMENU) {
  std::vector<kq::DialogControl> all = {
      {"Static", "#120", kNoId, kShown | SS_BITMAP, 0, 0, 286, 34},
  };
  all.insert(all.end(), controls.begin(), controls.end());
  return {id, kWizardTitle, kPageStyle | menu, 0, 0, 286, 190, "Arial", 9, std::move(all)};
}

std::vector<kq::DialogControl> NextBackCancel(DWORD extra = 0) {
  return {PushButton(kBackButton, "< &Back", kLeftPlace, extra),
          PushButton(kNextButton, "&Next >", kMiddlePlace, extra),
          PushButton(kCancelButton, "&Cancel", kRightPlace, extra)};
}

std::vector<kq::DialogControl> Join(std::vector<kq::DialogControl> first,
                                    const std::vector<kq::DialogControl>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<kq::DialogTemplate> MakeTemplates() {
  return {
      SidePage(kWelcomePage, "#118",
               {Label("Setup will install Kovra Quillet on your computer. To continue, please "
                      "click Next.",
                      106, 50, 170, 20),
                Label(kWelcomeWarning, 106, 76, 170, 28),
                Label(kWelcomeFeatures, 106, 108, 170, 40, kNoId, 0),
                Label(kProductLinkText, 106, 150, 170, 10, kProductLink, 0),
                PushButton(kNextButton, "&Next>", kMiddlePlace),
                PushButton(kCancelButton, "&Cancel", kRightPlace)}),
      SidePage(kInterruptedPage, "#119",
               {Label("Setup was interrupted before Kovra Quillet could be completely installed.",
                      106, 50, 170, 20),
                Label("Your system has not been modified. To install this program at a later "
                      "time, please run the Setup again.",
                      106, 76, 170, 28),
                Label("Click Finish to exit Setup.", 106, 110, 170, 10),
                PushButton(kFinishButton, "&Finish", kRightPlace)}),
      BannerPage(kLicencePage,
                 {Label("Please read the license terms below before installing.", 12, 40, 262, 10),
                  {"Edit", "", kLicenceEdit, kTextBox, 12, 54, 262, 106},
                  {"Button", "I &agree", kAgreeButton, kButton, 160, kButtonTop, 58, kButtonHeight},
                  {"Button", "I &don't agree", kDisagreeButton, kButton, 222, kButtonTop, 58,
                   kButtonHeight}}),
      BannerPage(
          kInstallTypePage,
          {Label("Please select an installation type by pressing one of the following two "
                 "buttons:",
                 12, 42, 262, 18),
           {"Button", "Default", kDefaultButton, kButton, 20, 68, 60, 16},
           Label("Use default settings for all configurations (Recommended).", 90, 70, 184, 18),
           {"Button", "Custom", kCustomButton, kButton, 20, 100, 60, 16},
           Label("Choose this only if you want to customize some installation "
                 "configurations.",
                 90, 102, 184, 18),
           PushButton(kBackButton, "&Back", kMiddlePlace),
           PushButton(kCancelButton, "&Cancel", kRightPlace)}),
      BannerPage(kSummaryPage,
                 {Label("Click Install to continue with the installation,  or click Back if you "
                        "want to review or change any settings.",
                        12, 40, 262, 18),
                  {"Edit", "", kSummaryEdit, kTextBox, 12, 62, 262, 98},
                  PushButton(kBackButton, "<&Back", kLeftPlace),
                  PushButton(kInstallButton, "&Install", kMiddlePlace),
                  PushButton(kCancelButton, "&Cancel", kRightPlace)}),
      BannerPage(kFolderPage,
                 Join({Label("Please choose the folder where you would like Kovra Quillet to be "
                             "installed:",
                             12, 40, 262, 10),
                       {"Edit", "", kFolderEdit,
                        WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 12, 54, 200, 13},
                       {"Button", "B&rowse", kBrowseButton, kButton, 218, 53, 56, 14},
                       Label("Disk Space:", 12, 74, 100, 10),
                       {"SysListView32", "", kDriveList,
                        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 12, 86, 262, 62},
                       Label("Space required: 1.7M", 12, 152, 200, 10)},
                      NextBackCancel())),
      BannerPage(kSettingsPage,
                 Join({{"Button", "Settings:", kNoId, WS_VISIBLE | BS_GROUPBOX, 12, 44, 262, 70},
                       {"Button", "Add addin button to Microsoft word", kWordAddinBox,
                        WS_TABSTOP | BS_AUTOCHECKBOX, 24, 60, 240, 12},
                       {"Button", "Add an icon to the Start Menu", kStartMenuBox, kCheckBox, 24, 76,
                        240, 12},
                       {"Button", "Install for all users", kAllUsersBox, kCheckBox | WS_DISABLED,
                        24, 92, 240, 12}},
                      NextBackCancel())),
      SidePage(kSuccessPage, "#122",
               {Label("Setup has successfully installed Kovra Quillet. Click Finish to exit "
                      "Setup.",
                      106, 50, 170, 20),
                {"Button", "Install as the default system printer", kDefaultPrinterBox, kCheckBox,
                 106, 80, 170, 12},
                PushButton(kFinishButton, "&Finish", kRightPlace)}),
      BannerPage(kProgressPage,
                 Join({Label("Please wait while the Wizard installs Kovra Quillet. This may take "
                             "several minutes.",
                             12, 42, 262, 18),
                       Label("Status:", 12, 72, 262, 10, kStatusLabel),
                       {"msctls_progress32", "", kProgressBar, WS_VISIBLE, 12, 86, 262, 12}},
                      NextBackCancel(WS_DISABLED)),
                 0),
      BannerPage(
          kPartnerOfferPage,
          Join(
              {{"Static", "#126", kNoId, kShown | SS_BITMAP, 12, 40, 62, 46},
               Label(kPartnerHeadlineText, 80, 40, 194, 10, kPartnerHeadline),
               Label(kPartnerSublineText, 80, 52, 194, 10, kPartnerSubline),
               Label(kPartnerOffer, 80, 64, 194, 26),
               {"Button", kPartnerSearchChoice, kPartnerSearchBox, kCheckBox, 12, 94, 262, 12},
               {"Button", kPartnerHomePageChoice, kPartnerHomePageBox, kCheckBox, 12, 108, 262, 12},
               Label(kPartnerConsent, 12, 124, 262, 18),
               Label(kPartnerLicenceLinkText, 12, 146, 80, 10, kPartnerLicenceLink),
               Label(kPartnerPrivacyLinkText, 96, 146, 70, 10, kPartnerPrivacyLink),
               Label(kMakerSiteLinkText, 170, 146, 100, 10, kMakerSiteLink)},
              NextBackCancel())),
      BannerPage(kPartnerConflictPage, {{"Static", "#129", kNoId, kShown | SS_ICON, 12, 42, 20, 20},
                                        Label(kConflictTitle, 40, 44, 234, 10),
                                        Label(kConflictText, 40, 60, 234, 28),
                                        Label(kConflictAdvice, 40, 92, 234, 28),
                                        PushButton(kRetryButton, "Retry", kMiddlePlace),
                                        PushButton(kExitButton, "Exit", kRightPlace)}),
  };
}

}  // namespace

const std::vector<kq::DialogTemplate>& PageTemplates() {
  static const std::vector<kq::DialogTemplate> templates = MakeTemplates();
  return templates;
}

}  // namespace kq_setup
