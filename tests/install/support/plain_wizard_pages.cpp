/*
 * Builds the wizard's pages as dialog templates in memory and registers them for a program
 * instance under their dialog numbers. Small helpers place buttons and texts in dialog units, and
 * one constant table holds the finished pages. Registration has to come before the first page is
 * shown. Control ids need to be unique only within a page: 1018 is a check box on page 122 and the
 * progress bar on page 124.
 */
#include "tests/install/support/plain_wizard_pages.h"

#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/resources.h"

namespace kqtest {
namespace {

using kq::DialogControl;

constexpr DWORD kShown = WS_VISIBLE | WS_TABSTOP;
// An automatic check box toggles itself when clicked, so a page procedure only has to read its
// state.
constexpr DWORD kBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kReadOnlyText = WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;

// Slots run from left to right, 56 units apart for buttons 50 wide: slot 0 starts at 60 and slot 3
// at 228, ending at 278 within the page's 286. A slot 4 would run off the page.
DialogControl PushButton(int id, const char* text, int slot, DWORD extra = 0) {
  return {"Button", text, id, kShown | extra, 60 + slot * 56, 168, 50, 14};
}

// A `style` of 0 creates the text hidden but still reachable by its id, as 1028 on page 116 is.
DialogControl Text(const char* text, int y, int id = -1, DWORD style = WS_VISIBLE) {
  return {"Static", text, id, style, 10, y, 266, 10};
}

// The default style gives the title bar its close box; page 124 passes 0 and so has none.
kq::DialogTemplate Page(int id, std::vector<DialogControl> controls, DWORD extra_style = WS_SYSMENU) {
  return {id, "Kovra Quillet Setup Wizard", WS_POPUP | WS_CAPTION | extra_style, 0, 0, 286, 190,
          "Arial", 9, std::move(controls)};
}

// Control 1016 of page 122 starts hidden and 1017 disabled; both still exist for code that looks
// them up.
const kq::ProgramResources kPlainPages = {
    {
        Page(116, {Text("Setup will install Kovra Quillet on your computer.", 20),
                   Text("Product page", 40, 1028, 0), PushButton(1001, "&Next>", 2),
                   PushButton(1002, "&Cancel", 3)}),
        Page(117, {Text("Setup was interrupted.", 20), PushButton(1005, "&Finish", 3)}),
        Page(118, {{"Edit", "", 1019, kReadOnlyText, 10, 20, 266, 130},
                   PushButton(1006, "I &agree", 2), PushButton(1007, "I &don't agree", 3)}),
        Page(119, {PushButton(1009, "Default", 0), PushButton(1010, "Custom", 1),
                   PushButton(1011, "&Back", 2), PushButton(1002, "&Cancel", 3)}),
        Page(120, {{"Edit", "", 1008, kReadOnlyText, 10, 20, 266, 130},
                   PushButton(1012, "&Install", 1), PushButton(1011, "<&Back", 2),
                   PushButton(1002, "&Cancel", 3)}),
        Page(121, {{"Edit", "", 1014, kShown | ES_AUTOHSCROLL | WS_BORDER, 10, 20, 200, 12},
                   PushButton(1013, "B&rowse", 0),
                   {"SysListView32", "", 1015, WS_VISIBLE | WS_BORDER | LVS_REPORT, 10, 50, 266, 80},
                   PushButton(1001, "&Next >", 1), PushButton(1011, "< &Back", 2),
                   PushButton(1002, "&Cancel", 3)}),
        Page(122, {{"Button", "Add addin button to Microsoft word", 1016, BS_AUTOCHECKBOX, 10, 20, 200, 10},
                   {"Button", "Add an icon to the Start Menu", 1018, kBox, 10, 35, 200, 10},
                   {"Button", "Install for all users", 1017, kBox | WS_DISABLED, 10, 50, 200, 10},
                   PushButton(1001, "&Next >", 1), PushButton(1011, "< &Back", 2),
                   PushButton(1002, "&Cancel", 3)}),
        Page(123, {{"Button", "Install as the default system printer", 1027, kBox, 10, 40, 200, 10},
                   PushButton(1005, "&Finish", 3)}),
        Page(124, {Text("Status:", 40, 1020),
                   {"msctls_progress32", "", 1018, WS_VISIBLE, 10, 55, 266, 10},
                   PushButton(1001, "&Next >", 1, WS_DISABLED),
                   PushButton(1011, "< &Back", 2, WS_DISABLED),
                   PushButton(1002, "&Cancel", 3, WS_DISABLED)},
             0),
        Page(125, {Text("The partner's browser toolbar", 20, 1031), Text("Free and safe", 32, 1032),
                   {"Button", "Make the partner the default search", 1022, kBox, 10, 50, 200, 10},
                   {"Button", "Make the partner's site the home page", 1023, kBox, 10, 65, 200, 10},
                   {"Static", "Licence", 1029, WS_VISIBLE, 10, 90, 60, 10},
                   {"Static", "Privacy", 1030, WS_VISIBLE, 80, 90, 60, 10},
                   {"Static", "Kovra", 1033, WS_VISIBLE, 150, 90, 60, 10},
                   PushButton(1001, "&Next >", 1), PushButton(1011, "< &Back", 2),
                   PushButton(1002, "&Cancel", 3)}),
        Page(127, {Text("A toolbar of the partner's network is present.", 20),
                   PushButton(1, "Retry", 2), PushButton(2, "Exit", 3)}),
    },
    {},
    {},
};

}  // namespace

// The table is handed over by address and has static storage, so the pointer stays valid while the
// program runs.
void RegisterPlainWizardPages(HINSTANCE instance) { kq::RegisterResources(instance, &kPlainPages); }

}  // namespace kqtest
