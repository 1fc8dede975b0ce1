// The identifiers of setup's resources: its pages (dialogs), their
// controls, and its bitmaps and icons.
#pragma once

namespace kq_setup {

// Pages.
constexpr int kWelcomePage = 116;
constexpr int kInterruptedPage = 117;
constexpr int kLicencePage = 118;
constexpr int kInstallTypePage = 119;
constexpr int kSummaryPage = 120;
constexpr int kFolderPage = 121;
constexpr int kSettingsPage = 122;
constexpr int kSuccessPage = 123;
constexpr int kProgressPage = 124;
constexpr int kPartnerOfferPage = 125;
constexpr int kPartnerConflictPage = 127;

// Buttons.
constexpr int kRetryButton = 1;  // partner conflict
constexpr int kExitButton = 2;   // partner conflict
constexpr int kNextButton = 1001;
constexpr int kCancelButton = 1002;
constexpr int kFinishButton = 1005;
constexpr int kAgreeButton = 1006;
constexpr int kDisagreeButton = 1007;
constexpr int kDefaultButton = 1009;
constexpr int kCustomButton = 1010;
constexpr int kBackButton = 1011;
constexpr int kInstallButton = 1012;
constexpr int kBrowseButton = 1013;

// Other controls.
constexpr int kSideImage = 1004;
constexpr int kSummaryEdit = 1008;
constexpr int kFolderEdit = 1014;
constexpr int kDriveList = 1015;
constexpr int kWordAddinBox = 1016;
constexpr int kAllUsersBox = 1017;
constexpr int kStartMenuBox = 1018;  // settings page
constexpr int kProgressBar = 1018;   // progress page
constexpr int kLicenceEdit = 1019;
constexpr int kStatusLabel = 1020;
constexpr int kPartnerSearchBox = 1022;
constexpr int kPartnerHomePageBox = 1023;
constexpr int kDefaultPrinterBox = 1027;
constexpr int kProductLink = 1028;
constexpr int kPartnerLicenceLink = 1029;
constexpr int kPartnerPrivacyLink = 1030;
constexpr int kPartnerHeadline = 1031;
constexpr int kPartnerSubline = 1032;
constexpr int kMakerSiteLink = 1033;

// Pictures.
constexpr int kSetupIcon = 114;
constexpr int kSplashBitmap = 115;
constexpr int kSideBitmap = 117;
constexpr int kWelcomeTitleBitmap = 118;
constexpr int kInterruptedTitleBitmap = 119;
constexpr int kBannerBitmap = 120;
constexpr int kSuccessTitleBitmap = 122;
constexpr int kPartnerBitmap = 126;
constexpr int kWarningIcon = 129;

}  // namespace kq_setup
