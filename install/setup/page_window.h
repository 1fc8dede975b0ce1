// What every wizard page shares: its default procedure (white background,
// skinned buttons drawing themselves, white statics), its place on the
// screen and its icon, and the steps each page takes when it opens and
// when it ends.
#pragma once

#include "platform/user/dialog_box.h"

namespace kq_setup {

// WM_PAINT fills the area to paint white (1); WM_DRAWITEM for an
// owner-drawn button goes on to the button's window (1); WM_CTLCOLORSTATIC
// answers the stock white brush; anything else 0.
INT_PTR PageDefaultProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Sets the big icon 114 and moves the page, unsized, to the shared page
// position: first behind the active window, then to the top.
void PlacePageWindow(HWND window);

// Centres the window, unsized, in the screen size of its device context.
void CenterWindowOnScreen(HWND window);

// What a page does on WM_INITDIALOG: a page that centres itself does so
// and records its place; then it is placed, its skinned buttons are
// attached with their states cleared, and its default button takes the
// focus. Answers what WM_INITDIALOG should return: FALSE once the focus is
// set, TRUE when the page has no default button.
INT_PTR OpenPage(HWND page, int dialog);

// Records the page's window rectangle as the page position, so that the
// next page opens where this one was.
void RecordPagePosition(HWND page);

// Records the position and ends the page with `result`.
void EndPage(HWND page, INT_PTR result);

}  // namespace kq_setup
