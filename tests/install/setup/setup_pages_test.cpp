// The wizard's pages as their procedures open them, through the shared
// routines: every control as the templates give it, a white page whose
// push buttons show their gradient, the page position carried from one
// page to the next, and a picture of every page kept in the build folder
// (snapshots/setup-pages/) for people to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "install/setup/page_buttons.h"
#include "install/setup/page_ids.h"
#include "install/setup/page_templates.h"
#include "install/setup/page_window.h"
#include "install/setup/setup_resources.h"
#include "install/setup/setup_state.h"
#include "install/setup/setup_texts.h"
#include "platform/gdi/drawing.h"
#include "platform/processes/entry.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/text_wrap.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using namespace kq_setup;

// What a test does while a page is open: after it opened, and when a
// command ends it.
struct PageVisit {
  int dialog;
  std::function<void(HWND)> opened = [](HWND) {};
  std::function<void(HWND)> ending = [](HWND) {};
};

INT_PTR TestPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      auto* visit = reinterpret_cast<PageVisit*>(lparam);
      const INT_PTR answer = OpenPage(page, visit->dialog);
      visit->opened(page);
      return answer;
    }
    case WM_COMMAND:
      reinterpret_cast<PageVisit*>(GetWindowLongPtrA(page, GWLP_USERDATA))->ending(page);
      EndPage(page, LOWORD(wparam));
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

// Some content, so that the pictures show the pages as a user meets them.
void FillForPicture(HWND page, int dialog) {
  switch (dialog) {
    case kLicencePage:
      SetDlgItemTextA(page, kLicenceEdit, GetLicenceText());
      break;
    case kSummaryPage:
      SetDlgItemTextA(page, kSummaryEdit,
                      "Destination location:\r\n    C:\\Program Files\\Kovra Software\\Quillet"
                      "\r\n\r\nDesktop setting:\r\n    Add an icon to the Start Menu\r\n\r\n"
                      "Install for all users");
      break;
    case kFolderPage: {
      SetDlgItemTextA(page, kFolderEdit, "C:\\Program Files\\Kovra Software\\Quillet");
      const HWND list = GetDlgItem(page, kDriveList);
      const char* headings[] = {"Name", "Total Disk Space", "Free Disk Space"};
      for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 110, const_cast<char*>(headings[i]), 0, i};
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
      }
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.pszText = const_cast<char*>("C:");
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      break;
    }
    case kSettingsPage:
      CheckDlgButton(page, kStartMenuBox, BST_CHECKED);
      CheckDlgButton(page, kAllUsersBox, BST_CHECKED);
      break;
    case kSuccessPage:
      CheckDlgButton(page, kDefaultPrinterBox, BST_CHECKED);
      break;
    case kProgressPage:
      SendMessageA(GetDlgItem(page, kProgressBar), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendMessageA(GetDlgItem(page, kProgressBar), PBM_SETPOS, 40, 0);
      break;
    case kPartnerOfferPage:
      CheckDlgButton(page, kPartnerSearchBox, BST_CHECKED);
      CheckDlgButton(page, kPartnerHomePageBox, BST_CHECKED);
      break;
  }
}

RECT ChildRect(HWND page, int id) {
  RECT rect = {};
  GetWindowRect(GetDlgItem(page, id), &rect);
  POINT top_left = {rect.left, rect.top};
  POINT bottom_right = {rect.right, rect.bottom};
  ScreenToClient(page, &top_left);
  ScreenToClient(page, &bottom_right);
  return {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

const struct {
  int dialog;
  const char* name;
} kPages[] = {{kWelcomePage, "116-welcome"},
              {kInterruptedPage, "117-interrupted"},
              {kLicencePage, "118-licence"},
              {kInstallTypePage, "119-installation-type"},
              {kSummaryPage, "120-summary"},
              {kFolderPage, "121-folder"},
              {kSettingsPage, "122-settings"},
              {kSuccessPage, "123-success"},
              {kProgressPage, "124-progress"},
              {kPartnerOfferPage, "125-partner-offer"},
              {kPartnerConflictPage, "127-partner-conflict"}};

class SetupPages : public OwnMachineRootTest {
 protected:
  void SetUp() override {
    OwnMachineRootTest::SetUp();
    WriteSettings("screen-size = 1024x768\n");
    RegisterSetupResources(kq::OwnInstance());
    ResetSetupState();
  }

  // Shows the page until the user's steps end it; its result.
  static INT_PTR Show(PageVisit& visit, std::vector<std::string> steps) {
    kqtest::ScriptedUserDriver user(std::move(steps));
    const INT_PTR result = DialogBoxParamA(kq::OwnInstance(), MAKEINTRESOURCEA(visit.dialog),
                                           nullptr, TestPageProc, reinterpret_cast<LPARAM>(&visit));
    EXPECT_EQ(user.failure(), "") << visit.dialog;
    return result;
  }
};

enum ControlFlags : unsigned {
  kHidden = 1,
  kDisabled = 2,
  kOwnerDraw = 4,
  kReadOnlyText = 8,  // read-only, multi-line, with a vertical scroll bar
  kReport = 16,       // a list view in report form
};

unsigned FlagsOf(HWND control) {
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  char class_name[32] = {};
  GetClassNameA(control, class_name, sizeof class_name);
  const std::string kind = class_name;
  unsigned flags = 0;
  if (!(style & WS_VISIBLE)) flags |= kHidden;
  if (style & WS_DISABLED) flags |= kDisabled;
  if (kind == "Button" && (style & BS_TYPEMASK) == BS_OWNERDRAW) flags |= kOwnerDraw;
  if (kind == "Edit" && (style & ES_READONLY) && (style & ES_MULTILINE) && (style & WS_VSCROLL)) {
    flags |= kReadOnlyText;
  }
  if (kind == "SysListView32" && (style & LVS_REPORT)) flags |= kReport;
  return flags;
}

TEST_F(SetupPages, ControlsAreThoseOfEachPage) {
  const struct {
    int dialog;
    int id;
    const char* class_name;
    const char* text;  // null: not looked at
    unsigned flags;
  } expected[] = {
      {kWelcomePage, kSideImage, "Static", nullptr, 0},
      {kWelcomePage, kProductLink, "Static", kProductLinkText, kHidden},
      {kWelcomePage, kNextButton, "Button", "&Next>", kOwnerDraw},
      {kWelcomePage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kInterruptedPage, kSideImage, "Static", nullptr, 0},
      {kInterruptedPage, kFinishButton, "Button", "&Finish", kOwnerDraw},
      {kLicencePage, kLicenceEdit, "Edit", "", kReadOnlyText},
      {kLicencePage, kAgreeButton, "Button", "I &agree", kOwnerDraw},
      {kLicencePage, kDisagreeButton, "Button", "I &don't agree", kOwnerDraw},
      {kInstallTypePage, kDefaultButton, "Button", "Default", kOwnerDraw},
      {kInstallTypePage, kCustomButton, "Button", "Custom", kOwnerDraw},
      {kInstallTypePage, kBackButton, "Button", "&Back", kOwnerDraw},
      {kInstallTypePage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kSummaryPage, kSummaryEdit, "Edit", "", kReadOnlyText},
      {kSummaryPage, kInstallButton, "Button", "&Install", kOwnerDraw},
      {kSummaryPage, kBackButton, "Button", "<&Back", kOwnerDraw},
      {kSummaryPage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kFolderPage, kFolderEdit, "Edit", "", 0},
      {kFolderPage, kBrowseButton, "Button", "B&rowse", kOwnerDraw},
      {kFolderPage, kDriveList, "SysListView32", nullptr, kReport},
      {kFolderPage, kNextButton, "Button", "&Next >", kOwnerDraw},
      {kFolderPage, kBackButton, "Button", "< &Back", kOwnerDraw},
      {kFolderPage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kSettingsPage, kWordAddinBox, "Button", "Add addin button to Microsoft word", kHidden},
      {kSettingsPage, kStartMenuBox, "Button", "Add an icon to the Start Menu", 0},
      {kSettingsPage, kAllUsersBox, "Button", "Install for all users", kDisabled},
      {kSettingsPage, kNextButton, "Button", "&Next >", kOwnerDraw},
      {kSettingsPage, kBackButton, "Button", "< &Back", kOwnerDraw},
      {kSettingsPage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kSuccessPage, kSideImage, "Static", nullptr, 0},
      {kSuccessPage, kDefaultPrinterBox, "Button", "Install as the default system printer", 0},
      {kSuccessPage, kFinishButton, "Button", "&Finish", kOwnerDraw},
      {kProgressPage, kStatusLabel, "Static", "Status:", 0},
      {kProgressPage, kProgressBar, "msctls_progress32", nullptr, 0},
      {kProgressPage, kNextButton, "Button", "&Next >", kOwnerDraw | kDisabled},
      {kProgressPage, kBackButton, "Button", "< &Back", kOwnerDraw | kDisabled},
      {kProgressPage, kCancelButton, "Button", "&Cancel", kOwnerDraw | kDisabled},
      {kPartnerOfferPage, kPartnerHeadline, "Static", kPartnerHeadlineText, 0},
      {kPartnerOfferPage, kPartnerSubline, "Static", kPartnerSublineText, 0},
      {kPartnerOfferPage, kPartnerSearchBox, "Button", kPartnerSearchChoice, 0},
      {kPartnerOfferPage, kPartnerHomePageBox, "Button", kPartnerHomePageChoice, 0},
      {kPartnerOfferPage, kPartnerLicenceLink, "Static", kPartnerLicenceLinkText, 0},
      {kPartnerOfferPage, kPartnerPrivacyLink, "Static", kPartnerPrivacyLinkText, 0},
      {kPartnerOfferPage, kMakerSiteLink, "Static", kMakerSiteLinkText, 0},
      {kPartnerOfferPage, kNextButton, "Button", "&Next >", kOwnerDraw},
      {kPartnerOfferPage, kBackButton, "Button", "< &Back", kOwnerDraw},
      {kPartnerOfferPage, kCancelButton, "Button", "&Cancel", kOwnerDraw},
      {kPartnerConflictPage, kRetryButton, "Button", "Retry", kOwnerDraw},
      {kPartnerConflictPage, kExitButton, "Button", "Exit", kOwnerDraw},
  };
  for (const auto& page : kPages) {
    std::map<int, std::tuple<std::string, std::string, unsigned>> seen;
    std::string title;
    LONG_PTR style = 0;
    PageVisit visit{page.dialog};
    visit.opened = [&](HWND window) {
      char text[128] = {};
      GetWindowTextA(window, text, sizeof text);
      title = text;
      style = GetWindowLongPtrA(window, GWL_STYLE);
      for (const auto& row : expected) {
        if (row.dialog != page.dialog) continue;
        const HWND control = GetDlgItem(window, row.id);
        if (!control) continue;
        char class_name[32] = {};
        GetClassNameA(control, class_name, sizeof class_name);
        GetWindowTextA(control, text, sizeof text);
        seen[row.id] = {class_name, text, FlagsOf(control)};
      }
    };
    Show(visit, {"wait dialog " + std::to_string(page.dialog), "key ESC"});
    EXPECT_EQ(title, "Kovra Quillet Setup Wizard") << page.name;
    EXPECT_EQ((style & WS_SYSMENU) != 0, page.dialog != kProgressPage) << page.name;
    for (const auto& row : expected) {
      if (row.dialog != page.dialog) continue;
      const auto found = seen.find(row.id);
      ASSERT_NE(found, seen.end()) << page.name << " lacks " << row.id;
      const auto& [class_name, text, flags] = found->second;
      EXPECT_EQ(class_name, row.class_name) << page.name << " " << row.id;
      if (row.text) {
        EXPECT_EQ(text, row.text) << page.name << " " << row.id;
      }
      EXPECT_EQ(flags, row.flags) << page.name << " " << row.id;
    }
    // Every push button of the page is skinned.
    const PageLook* look = FindPageLook(page.dialog);
    ASSERT_NE(look, nullptr) << page.name;
    std::set<int> skinned;
    for (const PageButton& button : look->buttons) skinned.insert(button.id);
    for (const auto& row : expected) {
      if (row.dialog == page.dialog && (row.flags & kOwnerDraw)) {
        EXPECT_EQ(skinned.count(row.id), 1u) << page.name << " " << row.id;
      }
    }
  }
}

TEST_F(SetupPages, PagesAreWhiteWithGradientButtonsAndArePictured) {
  const std::string folder = KQ_SETUP_PAGE_SNAPSHOTS;
  std::filesystem::create_directories(folder);
  const int edge = GetSystemMetrics(SM_CYEDGE);
  for (const auto& page : kPages) {
    COLORREF corner = 0;
    int face_pixels = 0;                                     // behind the labels' text
    std::vector<std::pair<COLORREF, COLORREF>> button_rows;  // near the top, near the bottom
    PageVisit visit{page.dialog};
    visit.opened = [&](HWND window) { FillForPicture(window, page.dialog); };
    visit.ending = [&](HWND window) {
      RECT client = {};
      GetClientRect(window, &client);
      corner = kqtest::SurfacePixel(window, client.right - 3, client.bottom - 3);
      for (int label : {kStatusLabel, kPartnerHeadline, kPartnerSubline, kMakerSiteLink}) {
        const HWND control = GetDlgItem(window, label);
        if (!control || page.dialog == kSettingsPage) continue;  // 1018 is a box there
        // The top row of the text's cells holds no ink, only their background.
        const RECT rect = ChildRect(window, label);
        for (int x = rect.left; x < rect.right; ++x) {
          face_pixels += kqtest::SurfacePixel(window, x, rect.top) == GetSysColor(COLOR_BTNFACE);
        }
      }
      for (const PageButton& button : FindPageLook(page.dialog)->buttons) {
        const RECT rect = ChildRect(window, button.id);
        const int x = rect.left + edge + 5;  // clear of the frame and the text
        button_rows.push_back({kqtest::SurfacePixel(window, x, rect.top + edge + 3),
                               kqtest::SurfacePixel(window, x, rect.bottom - edge - 3)});
      }
    };
    // On the first page the mouse rests on Next, which shows its hover frame.
    const bool hover = page.dialog == kWelcomePage;
    bool hovered = false;
    if (hover)
      visit.ending = [&, probe = visit.ending](HWND window) {
        probe(window);
        hovered = g_welcome_next.hover();
      };
    const std::string name = page.name;
    std::vector<std::string> steps = {"wait dialog " + std::to_string(page.dialog)};
    if (hover) steps.push_back("hover " + std::to_string(kNextButton));
    steps.insert(steps.end(), {"snap " + name, "key ESC"});
    Show(visit, steps);
    EXPECT_EQ(hovered, hover) << name;
    EXPECT_EQ(corner, RGB(255, 255, 255)) << name;
    EXPECT_EQ(face_pixels, 0) << name << ": labels on white";
    ASSERT_FALSE(button_rows.empty()) << name;
    for (const auto& [top, bottom] : button_rows) {
      EXPECT_GT(GetRValue(top), GetRValue(bottom)) << name << ": lighter at the top";
      EXPECT_GE(GetRValue(bottom), 234) << name << ": the gradient's own colours";
      EXPECT_LT(GetRValue(bottom), 255) << name;
    }
    const std::filesystem::path taken = root() + "/snapshots/" + name + ".png";
    ASSERT_TRUE(std::filesystem::exists(taken)) << name;
    std::filesystem::copy_file(taken, folder + "/" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Whether a pixel of the page's surface is dark enough to be text.
bool Inked(HWND page, int x, int y) { return GetRValue(kqtest::SurfacePixel(page, x, y)) < 128; }

TEST_F(SetupPages, LongTextWrapsInsideItsEditWithTheIndentKept) {
  const std::string destination =
      "C:\\Program Files\\Kovra Software\\" + std::string(241 - 32, 'q');
  ASSERT_EQ(destination.size(), 241u);
  const std::string summary = "Destination location:\r\n    " + destination +
                              "\r\n\r\nDesktop setting:\r\n    Add an icon to the Start "
                              "Menu\r\n\r\nInstall for all users";
  struct Case {
    int dialog;
    int edit;
    std::string text;
    const char* name;
  };
  const Case cases[] = {{kSummaryPage, kSummaryEdit, summary, "summary-241"},
                        {kLicencePage, kLicenceEdit, GetLicenceText(), "licence-wrapped"}};
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    std::vector<std::string> lines;
    std::vector<int> first_ink;  // of each visible line, -1 for none
    int last_ink_column = 0;
    int text_right = 0;
    int thumb = 0;
    int track = 0;
    bool arrows = false;
    int line_count = 0;
    int visible = 0;
    PageVisit visit{tried.dialog};
    visit.opened = [&](HWND page) { SetDlgItemTextA(page, tried.edit, tried.text.c_str()); };
    visit.ending = [&](HWND page) {
      const HWND edit = GetDlgItem(page, tried.edit);
      const RECT rect = ChildRect(page, tried.edit);
      constexpr int kBar = 17;  // the scroll bar's width
      text_right = rect.right - kBar;
      const HDC dc = GetDC(edit);
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
      const int height = kq::LineHeight(dc);
      lines = kq::WrapText(dc, tried.text, text_right - rect.left - 3);
      ReleaseDC(edit, dc);
      for (int top = rect.top + 1; top + height <= rect.bottom - 1; top += height) {
        int first = -1;
        for (int x = rect.left + 1; x < text_right; ++x) {  // inside the border
          for (int y = top; y < top + height; ++y) {
            if (!Inked(page, x, y)) continue;
            if (first < 0) first = x;
            last_ink_column = std::max(last_ink_column, x);
          }
        }
        first_ink.push_back(first);
      }
      // The bar: arrows in its end boxes, and the thumb's length on its
      // middle column.
      const int middle = rect.right - kBar / 2 - 1;
      for (int y = rect.top + 2; y < rect.top + kBar - 2; ++y) arrows |= Inked(page, middle, y);
      for (int y = rect.top + kBar; y < rect.bottom - kBar; ++y) {
        thumb += kqtest::SurfacePixel(page, middle, y) == RGB(205, 205, 205);
      }
      track = rect.bottom - rect.top - 2 * kBar;
      line_count = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
      visible = (rect.bottom - rect.top) / 13;
    };
    Show(visit, {"wait dialog " + std::to_string(tried.dialog), "snap " + std::string(tried.name),
                 "key ESC"});
    ASSERT_GE(first_ink.size(), 3u);
    EXPECT_LT(last_ink_column, text_right) << "no glyph past the text's right edge";
    EXPECT_TRUE(arrows);
    EXPECT_EQ(line_count, static_cast<int>(lines.size())) << "lines counted as shown";
    // Every line shown holds ink where the wrapped text has a line.
    for (size_t i = 0; i < first_ink.size() && i < lines.size(); ++i) {
      EXPECT_EQ(first_ink[i] >= 0, !lines[i].empty()) << i << " " << lines[i];
    }
    const int expected_thumb = std::max(8, track * std::min(visible, line_count) / line_count);
    EXPECT_NEAR(thumb, expected_thumb, 2);
    if (tried.dialog == kSummaryPage) {
      // The destination is indented by its four blanks and runs on.
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(lines[1].substr(0, 8), "    C:\\P");
      EXPECT_GT(first_ink[1], first_ink[0] + 8) << "the indent is drawn";
      EXPECT_EQ(lines[2].substr(0, 9), "Software\\") << "the path wraps at its blank";
      EXPECT_EQ(lines[3].substr(0, 1), "q") << "and its longest word at the edge";
      EXPECT_GE(first_ink[2], 0);
    }
  }
}

TEST_F(SetupPages, NextPageOpensWhereTheLastOneWasLeft) {
  RECT welcome = {};
  HWND focus = nullptr;
  HWND next = nullptr;
  PageVisit first{kWelcomePage};
  first.opened = [&](HWND window) {
    GetWindowRect(window, &welcome);
    focus = GetFocus();
    next = GetDlgItem(window, kNextButton);
  };
  first.ending = [](HWND window) {
    SetWindowPos(window, nullptr, 37, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  Show(first, {"wait dialog 116", "key ESC"});
  EXPECT_EQ(welcome.left + welcome.right, 1024) << "the first page centres itself";
  EXPECT_EQ(welcome.top + welcome.bottom, 768);
  EXPECT_EQ(focus, next) << "the default button has the focus";

  RECT licence = {};
  PageVisit second{kLicencePage};
  second.opened = [&](HWND window) { GetWindowRect(window, &licence); };
  Show(second, {"wait dialog 118", "key ESC"});
  EXPECT_EQ(licence.left, 37);
  EXPECT_EQ(licence.top, 45);
  EXPECT_EQ(licence.right - licence.left, welcome.right - welcome.left) << "not resized";
}

}  // namespace
