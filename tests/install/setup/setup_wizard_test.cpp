// The wizard's parts in this process: the drive list of the folder page,
// the fonts of the pages with link labels, and the road when pages cannot
// be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/setup/folder_choice.h"
#include "install/setup/page_sequence.h"
#include "install/setup/page_templates.h"
#include "install/setup/setup_resources.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_pages.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/resources.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/seeded_machine.h"

namespace {

using Strings = std::vector<std::string>;

class SetupWizard : public SeededMachineTest {
 protected:
  void SetUp() override {
    SeededMachineTest::SetUp();
    kq_setup::ResetSetupState();
  }
};

std::string Cell(HWND list, int row, int column) {
  char text[64] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(SetupWizard, DriveListShowsFixedDrivesWhoseSpaceCanBeRead) {
  // E is a CD-ROM drive, F cannot be read, G holds more bytes than a
  // 32-bit count can.
  Seed(
      {"drives=C fixed 81920 40960; D fixed 40960 30720; E cdrom; F fixed; G fixed 6291456 "
       "5242880"});
  const HWND parent = CreateWindowExA(0, "Static", "page", WS_POPUP, 0, 0, 440, 300, nullptr,
                                      nullptr, nullptr, nullptr);
  const HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0,
                                    0, 400, 120, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  kq_setup::InitDriveList(list);
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT,
            LVS_EX_FULLROWSELECT);
  Strings rows;
  for (int row = 0; row < SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++row) {
    rows.push_back(Cell(list, row, 0) + "|" + Cell(list, row, 1) + "|" + Cell(list, row, 2));
  }
  EXPECT_EQ(rows,
            (Strings{"C:|81920 MB|40960 MB", "D:|40960 MB|30720 MB", "G:|6291456 MB|5242880 MB"}));
  DestroyWindow(parent);
}

// The picker's answer is taken and its ID list freed (a leak fails the
// run under the leak checker); Cancel chooses nothing.
TEST_F(SetupWizard, BrowseTakesTheChosenFolder) {
  const struct {
    Strings steps;
    int chosen;
    std::string path;
  } cases[] = {
      {{"wait title Please choose the folder", "type 100 C:\\Program Files", "click 1"},
       1,
       "C:\\Program Files"},
      {{"wait title Please choose the folder", "click 2"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    char path[260] = {};
    kqtest::ScriptedUserDriver user(c.steps);
    EXPECT_EQ(kq_setup::BrowseForInstallFolder(nullptr, path), c.chosen);
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(path, c.path);
  }
}

// The pages with link labels make their fonts as they open and delete them
// as they end, however often they paint.
TEST_F(SetupWizard, LinkPagesGiveBackTheirFonts) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7D00));
  kq_setup::RegisterSetupResources(instance);
  GetStockObject(WHITE_BRUSH);  // the stock objects, made at first use, stay
  const std::pair<int, DLGPROC> pages[] = {{116, kq_setup::WelcomePageProc},
                                           {125, kq_setup::PartnerOfferPageProc}};
  for (const auto& [id, procedure] : pages) {
    SCOPED_TRACE(id);
    const size_t live = kq::LiveGdiObjectCount();
    const std::string page = std::to_string(id);
    const Strings steps = {"wait dialog " + page, "snap page-" + page,
                           "snap page-" + page + "-again", "click 1001"};
    kqtest::ScriptedUserDriver user(steps);
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(id), nullptr, procedure, 0), 1001);
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(kq::LiveGdiObjectCount(), live);
  }
}

// What the partner offer page shows in the rectangle of its licence link
// and in its bottom right corner, read from its surface as the user
// leaves it.
struct OfferPicture {
  int white_in_link = 0;
  int blue_in_link = 0;
  COLORREF corner = 0;
} g_offer_picture;

INT_PTR ProbingOfferProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == 1001) {
    RECT link = {};
    GetWindowRect(GetDlgItem(page, 1029), &link);
    POINT corners[2] = {{link.left, link.top}, {link.right, link.bottom}};
    for (POINT& corner : corners) ScreenToClient(page, &corner);
    link = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    for (LONG y = link.top; y < link.bottom; ++y) {
      for (LONG x = link.left; x < link.right; ++x) {
        const COLORREF pixel = kqtest::SurfacePixel(page, x, y);
        g_offer_picture.white_in_link += pixel == RGB(255, 255, 255);
        g_offer_picture.blue_in_link +=
            GetBValue(pixel) > 200 && GetRValue(pixel) < 100 && GetGValue(pixel) < 100;
      }
    }
    RECT client = {};
    GetClientRect(page, &client);
    g_offer_picture.corner = kqtest::SurfacePixel(page, client.right - 3, client.bottom - 3);
  }
  return kq_setup::PartnerOfferPageProc(page, message, wparam, lparam);
}

TEST_F(SetupWizard, PartnerLinksAreBlueOnWhite) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C00));
  kq_setup::RegisterSetupResources(instance);
  kqtest::ScriptedUserDriver user({"wait dialog 125", "click 1001"});
  EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(125), nullptr, ProbingOfferProc, 0), 1001);
  EXPECT_EQ(user.failure(), "");
  EXPECT_GT(g_offer_picture.white_in_link, 0);
  EXPECT_GT(g_offer_picture.blue_in_link, 0);
  EXPECT_EQ(g_offer_picture.corner, RGB(255, 255, 255));
}

// Pages whose templates are missing lead to the interrupted page, and when
// that one is missing too, the road ends instead of going round.
TEST_F(SetupWizard, PagesThatCannotOpenEndTheRoad) {
  // The wizard's own templates, but only those named.
  const auto pages = [](std::vector<int> ids) {
    kq::ProgramResources resources;
    for (const kq::DialogTemplate& page : kq_setup::PageTemplates()) {
      for (int id : ids) {
        if (page.id == id) resources.dialogs.push_back(page);
      }
    }
    return resources;
  };
  const kq::ProgramResources with_interrupted = pages({116, 117});
  const kq::ProgramResources welcome_only = pages({116});
  struct Case {
    const char* name;
    const kq::ProgramResources* resources;
    Strings steps;
  };
  const Case cases[] = {
      {"interrupted shown",
       &with_interrupted,
       {"wait dialog 116", "click 1001", "wait dialog 117", "click 1005"}},
      {"interrupted missing too", &welcome_only, {"wait dialog 116", "click 1001"}},
  };
  int instance_number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7E00 + instance_number++));
    kq::RegisterResources(instance, c.resources);
    kqtest::ScriptedUserDriver user(c.steps);
    kq_setup::RunPageSequence(instance);
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(user.taken(), c.steps.size());
  }
}

TEST_F(SetupWizard, FolderRuleTakesOnlyWhatAFixedDriveCanHold) {
  struct Case {
    std::string folder;
    bool accepted;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Kovra Software\\Quillet", true},
      {"d:\\Quillet", true},
      {"C:\\Quil\tlet", false},  // control characters, which no one can type
      {"C:\\Quillet\x1f", false},
      {"C:\\Quillet\n", false},
      {"E:\\Quillet", false},  // the CD-ROM drive
      {"Q:\\Quillet", false},
      {"C:\\Kovra|Quillet", false},
  };
  for (const Case& tried : cases) {
    EXPECT_EQ(kq_setup::IsAcceptableInstallFolder(tried.folder.c_str()), tried.accepted)
        << tried.folder;
  }
}

}  // namespace
