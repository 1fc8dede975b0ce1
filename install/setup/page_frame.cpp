#include "install/setup/page_frame.h"

#include "install/common/product_names.h"
#include "install/setup/setup_state.h"
#include "platform/gdi/drawing.h"

namespace kq_setup {
namespace {

constexpr char kQuitQuestion[] = "Are you sure you want to quit Kovra Quillet Setup?";

void RecordPagePosition(HWND page) { GetWindowRect(page, &TheSetupState().page_position); }

void CentreOnScreen(HWND page) {
  RECT frame = {};
  if (!GetWindowRect(page, &frame)) return;
  SetWindowPos(page, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

void OpenPage(HWND page, int default_button, PagePlace place) {
  if (place == PagePlace::kCentred) {
    CentreOnScreen(page);
    RecordPagePosition(page);
  } else {
    const RECT& position = TheSetupState().page_position;
    SetWindowPos(page, nullptr, position.left, position.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  SetFocus(GetDlgItem(page, default_button));
}

void EndPage(HWND page, INT_PTR result) {
  RecordPagePosition(page);
  EndDialog(page, result);
}

INT_PTR PageDefault(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_CTLCOLORSTATIC) {
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  }
  return FALSE;
}

bool ConfirmQuit(HWND page) {
  return MessageBoxA(page, kQuitQuestion, kq_install::kMessageCaption,
                     MB_YESNO | MB_SETFOREGROUND) == IDYES;
}

}  // namespace kq_setup
