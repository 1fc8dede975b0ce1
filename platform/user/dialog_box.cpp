/*
 * Runs modal dialogs: RunDialog builds the window and its controls from a template, sends
 * WM_INITDIALOG, serves a modal loop and returns the result. The program's procedure travels
 * through the creation parameter into a DialogState on the window, where DialogWindowProc finds it
 * and asks it before applying the defaults. EndDialog only stores a flag and the result and wakes
 * the waiting loops; RunDialog destroys the window after its loop has stopped. Shared window
 * fields such as the result are guarded by WindowLock(), which these functions release before they
 * send a message or call the procedure.
 */
#include "platform/user/dialog_box.h"

#include <cstdio>

#include "platform/core/last_error.h"
#include "platform/core/show_window.h"
#include "platform/core/windows_errors.h"
#include "platform/gdi/fonts.h"
#include "platform/user/activation.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/message_loop.h"
#include "platform/user/screen.h"
#include "platform/user/user_presence.h"
#include "platform/user/window_events.h"

namespace kq {
namespace {

// The font a template names, its size in points at the screen's dpi.
HFONT CreateDialogFont(const DialogTemplate& dialog) {
  const std::string face(dialog.font.substr(0, 31));
  // Points to pixels, rounded by the 36: 8 points at 96 dpi give (768 + 36) / 72 = 11. The minus
  // sign asks for a character height rather than a cell height.
  const int height = -(dialog.font_size * CurrentScreenDpi() + 36) / 72;
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                     face.c_str());
}

class DialogState : public ControlState {
 public:
  DLGPROC procedure = nullptr;
};

// Lives on CreateDialogWindow's stack, so WM_NCCREATE copies the procedure out and does not keep
// the pointer.
struct DialogCreation {
  DLGPROC procedure;
};

DLGPROC DialogProcedureOf(HWND handle) {
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  const auto state = std::dynamic_pointer_cast<DialogState>(window->control);
  return state ? state->procedure : nullptr;
}

// The controls of the dialog in Z order (which is the tab order).
std::vector<HWND> ControlsOf(HWND dialog) {
  const std::shared_ptr<Window> window = FindWindowObject(dialog);
  if (!window) return {};
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  // A copy, so that callers can send messages without the lock while the list may change.
  return window->children;
}

// The dialog itself may not be shown yet: the control's own style counts.
bool IsTabStop(HWND control) {
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The id Enter presses: the default button's, else IDOK.
int DefaultButtonId(HWND dialog) {
  const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : IDOK;
}

// Sent even if no control has the id; the control handle is then null.
void SendCommand(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void MoveFocus(HWND dialog) {
  const std::vector<HWND> controls = ControlsOf(dialog);
  if (controls.empty()) return;
  const HWND focus = GetFocus();
  // Without a focused control the search starts after the last one: with 3 controls (2 + 1) % 3 =
  // 0, the first. A focused control is itself tried last, so a sole tab stop keeps the focus.
  size_t start = controls.size() - 1;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == focus) start = i;
  }
  for (size_t step = 1; step <= controls.size(); ++step) {
    const HWND next = controls[(start + step) % controls.size()];
    if (!IsTabStop(next)) continue;
    SetFocus(next);
    if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
      SendMessageA(next, EM_SETSEL, 0, -1);
    }
    return;
  }
}

// Tab, Enter and Esc, before the focus sees them.
bool HandleDialogKey(HWND dialog, const InputEvent& event) {
  if (event.kind == InputEvent::kChar) {
    // The character that belongs to a key handled below is swallowed, so that the focus does not
    // get it as text.
    return event.key == '\t' || event.key == '\r' || event.key == 0x1B;
  }
  switch (event.key) {
    case VK_TAB:
      MoveFocus(dialog);
      return true;
    case VK_ESCAPE:
      SendCommand(dialog, IDCANCEL);
      return true;
    case VK_RETURN: {
      const HWND focus = GetFocus();
      const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, 0, 0) : 0;
      // A focused push button is pressed even if it is not the default one.
      if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON) {
        SendCommand(dialog, static_cast<int>(GetWindowLongPtrA(focus, GWLP_ID)));
      } else {
        SendCommand(dialog, DefaultButtonId(dialog));
      }
      return true;
    }
  }
  return false;
}

RECT DialogRect(const DialogTemplate& dialog, HWND owner, const DialogBaseUnits& units) {
  const int width = units.PixelsX(dialog.width);
  const int height = units.PixelsY(dialog.height);
  RECT base{0, 0, 0, 0};
  // Template positions count from the owner's top left corner, or from the screen's without an
  // owner; DS_CENTER overrides both.
  if (owner) GetWindowRect(owner, &base);
  int x = base.left + units.PixelsX(dialog.x);
  int y = base.top + units.PixelsY(dialog.y);
  if (dialog.style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  return {x, y, x + width, y + height};
}

HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate& dialog, HWND owner,
                        DLGPROC procedure, HFONT font) {
  const DialogBaseUnits units = MeasureDialogBaseUnits(font);
  const RECT rect = DialogRect(dialog, owner, units);
  DialogCreation creation{procedure};
  const std::string title(dialog.title);
  // Created hidden whatever the template says, since WM_INITDIALOG must come before the first
  // showing.
  const HWND window = CreateWindowExA(0, "#32770", title.c_str(), dialog.style & ~WS_VISIBLE,
                                      rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top, owner, nullptr, instance, &creation);
  if (!window) return nullptr;
  for (const DialogControl& control : dialog.controls) {
    const std::string class_name(control.class_name);
    const std::string text(control.text);
    const HWND created = CreateWindowExA(
        0, class_name.c_str(), text.c_str(), control.style | WS_CHILD, units.PixelsX(control.x),
        units.PixelsY(control.y), units.PixelsX(control.width), units.PixelsY(control.height),
        window, reinterpret_cast<HMENU>(static_cast<intptr_t>(control.id)), instance, nullptr);
    if (!created) {
      DestroyWindow(window);
      return nullptr;
    }
    SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return window;
}

HWND FirstTabStop(HWND dialog) {
  for (HWND control : ControlsOf(dialog)) {
    if (IsTabStop(control)) return control;
  }
  return nullptr;
}

// The lock must be held. A window that is gone or a queue that has ended also counts, so the loop
// does not wait for an EndDialog that can no longer come.
bool DialogEnded(HWND handle) {
  const auto found = AllWindowsLocked().find(handle);
  return found == AllWindowsLocked().end() || found->second->dialog_ended ||
         found->second->queue->ended;
}

}  // namespace

INT_PTR RunDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                  LPARAM param, bool is_message_box) {
  if (owner && !FindWindowObject(owner)) return -1;
  const HFONT font = CreateDialogFont(dialog);
  const HWND window = CreateDialogWindow(instance, dialog, owner, procedure, font);
  if (!window) {
    DeleteObject(font);
    return -1;
  }
  // Keeps the object alive, so that the result can be read even if the window was destroyed during
  // the loop.
  const std::shared_ptr<Window> object = FindWindowObject(window);
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    object->dialog_id = dialog.id;
    object->is_message_box = is_message_box;
    object->font = font;
  }
  const HWND first = FirstTabStop(window);
  // A nonzero answer asks for the focus on the first tab stop; zero leaves it where the procedure
  // put it. The message stands first in the condition because it must be sent even with no tab
  // stop.
  if (SendMessageA(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first) {
    SetFocus(first);
  }
  bool ended;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // If EndDialog ran during WM_INITDIALOG, the showing, the loop and the disabling of the owner
    // are all skipped.
    ended = DialogEnded(window);
  }
  // An owner that was already disabled is not enabled afterwards, as whoever disabled it may still
  // need it so.
  const bool disable_owner = !ended && owner && IsWindowEnabled(owner);
  if (!ended) {
    if (disable_owner) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    RunModalLoop([window] { return DialogEnded(window); },
                 [window](const InputEvent& event) { return HandleDialogKey(window, event); });
  }
  INT_PTR result;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    result = object->dialog_result;
  }
  // Comes before DestroyWindow, because a disabled owner could not take the activation back.
  if (disable_owner) EnableWindow(owner, TRUE);
  if (!is_message_box) {
    RecordWindowEvent("ended", {object->class_name, object->text, std::to_string(dialog.id),
                                std::to_string(result)});
  }
  DestroyWindow(window);
  if (owner && IsWindowVisible(owner) && GetActiveWindow() == nullptr) Activate(owner);
  // Deleted last, as the dialog and its controls use the font until they are destroyed.
  DeleteObject(font);
  return result;
}

LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  // No procedure is attached before this message, and the program's procedure does not see it. A
  // window created without a parameter gets a null procedure and so only the defaults.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    const auto* creation = static_cast<const DialogCreation*>(create->lpCreateParams);
    auto state = std::make_shared<DialogState>();
    state->procedure = creation ? creation->procedure : nullptr;
    if (const std::shared_ptr<Window> window = FindWindowObject(handle)) {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      window->control = state;
    }
    return DefWindowProcA(handle, message, wparam, lparam);
  }
  if (const DLGPROC procedure = DialogProcedureOf(handle)) {
    const INT_PTR answer = procedure(handle, message, wparam, lparam);
    switch (message) {
      // What the procedure answers to these is the message's result.
      case WM_INITDIALOG:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
        return answer;
    }
    // For other messages nonzero means handled, with result 0; zero goes on to the defaults below.
    if (answer) return 0;
  }
  switch (message) {
    case WM_CLOSE:
      // Closing only asks, as Esc does; the window stays until the procedure calls EndDialog.
      SendCommand(handle, IDCANCEL);
      return 0;
    case DM_GETDEFID:
      for (HWND control : ControlsOf(handle)) {
        if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
          // The id goes in the low word and the mark in the high one: id 1 gives 0x534B0001, which
          // DefaultButtonId takes apart.
          return MAKELPARAM(GetWindowLongPtrA(control, GWLP_ID), DC_HASDEFID);
        }
      }
      return 0;
    case WM_INITDIALOG:
      // Reached only without a procedure; TRUE lets RunDialog set the focus.
      return TRUE;
  }
  return DefWindowProcA(handle, message, wparam, lparam);
}

}  // namespace kq

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure,
                        LPARAM param) {
  // Looked up first, so a missing template gives the same error with or without a user.
  const kq::DialogTemplate* dialog = kq::FindDialogTemplate(instance, template_name);
  if (!dialog) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (!kq::HasUser()) {
    std::fprintf(stderr, "%.*s: no one can answer this dialog here\n",
                 static_cast<int>(dialog->title.size()), dialog->title.data());
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return kq::RunDialog(instance, *dialog, owner, procedure, param, false);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(dialog);
  if (!window) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    if (window->class_name != "#32770") {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    window->dialog_ended = true;
    window->dialog_result = result;
  }
  // Wakes the modal loop, perhaps on another thread, so that it tests DialogEnded again.
  kq::QueueSignal().notify_all();
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND control : kq::ControlsOf(dialog)) {
    // With duplicate ids the first control in Z order wins.
    if (GetWindowLongPtrA(control, GWLP_ID) == id) return control;
  }
  if (kq::FindWindowObject(dialog)) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  // Emptied first, so that a missing control leaves an empty string and not old contents.
  if (text && size > 0) text[0] = '\0';
  const HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(GetWindowTextA(control, text, size)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control answers 0, the same as an unchecked one.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}
