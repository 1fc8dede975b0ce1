// The dialog manager inside DialogBoxParamA and MessageBoxA.
#pragma once

#include "platform/user/dialog_box.h"
#include "platform/user/resources.h"

namespace kq {

// Creates the dialog and its controls from the template, sends WM_SETFONT
// to the controls and WM_INITDIALOG, and runs the modal loop until
// EndDialog. `is_message_box` marks the window for the user's
// "wait msgbox".
INT_PTR RunDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                  LPARAM param, bool is_message_box);

// The "#32770" class's procedure.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace kq
