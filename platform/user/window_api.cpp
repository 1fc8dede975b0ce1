// Creating and destroying windows, their text, procedures and stored values.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/last_error.h"
#include "platform/core/show_window.h"
#include "platform/core/windows_errors.h"
#include "platform/user/activation.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/desktop.h"
#include "platform/user/window_events.h"
#include "platform/user/window_object.h"

namespace {

using kq::Window;

// Called before a class is added or looked up, so a program cannot take a stock control's name
// first. Threads arriving during the registration wait for it.
void EnsureStockClasses() {
  static std::once_flag registered;
  std::call_once(registered, kq::RegisterStockClasses);
}

// Copies `text` to a caller's buffer of `size` characters, NUL-ended and
// cut to fit; the characters copied.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  // Nothing is written here, not even the NUL; past this check size - 1 cannot be negative.
  if (!buffer || size <= 0) return 0;
  // One place is kept for the NUL: "Button" into a buffer of 4 becomes "But", and 3 is returned.
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

void PublishTopLevel(const Window& window) {
  if (!window.is_child()) {
    kq::PublishWindow(window.handle, window.class_name, window.text, window.visible());
  }
}

// WM_DESTROY reaches a window before its children, WM_NCDESTROY after them.
void SendDestroyMessages(HWND handle) {
  SendMessageA(handle, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  // Looked up only after WM_DESTROY, whose handler may have changed the children. The list is
  // copied so that the lock is not held during the calls below and changes to the original cannot
  // upset the loop.
  if (const std::shared_ptr<Window> window = kq::FindWindowObject(handle)) {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    window->destroying = true;
    children = window->children;
  }
  for (HWND child : children) SendDestroyMessages(child);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  // Comes last, so that the handle still resolves while the window and its children get their
  // messages.
  kq::ForgetWindow(handle);
}

}  // namespace

namespace kq {

// False means there is nothing to announce: either the window is gone or it already has this text.
// An equal text causes no repaint.
bool StoreWindowText(HWND handle, std::string_view text) {
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    if (window->text == text) return false;
    window->text = text;
  }
  InvalidateRect(handle, nullptr, TRUE);
  return true;
}

}  // namespace kq

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  // A name at or below 0xFFFF is a number in pointer form and cannot be read as text.
  if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc ||
      IS_INTRESOURCE(window_class->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureStockClasses();
  if (!kq::AddClass(window_class->lpszClassName, window_class->lpfnWndProc)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // Atoms are handed out in order from 0xC000, where Windows' string atoms begin. CreateWindowExA
  // takes classes by name only, so the atom serves callers mainly as a nonzero sign of success.
  static ATOM next_atom = 0xC000;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  return next_atom++;
}

// The arguments are checked before anything is built, so the early returns have nothing to undo.
// After that the order matters: handle, window lists, WM_NCCREATE, WM_CREATE, publishing, showing.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  EnsureStockClasses();
  if (!class_name || IS_INTRESOURCE(class_name)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const WNDPROC procedure = kq::ClassProcedure(class_name);
  if (!procedure) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Window> parent_window;
  if (parent && !(parent_window = kq::FindWindowObject(parent))) return nullptr;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  auto window = std::make_shared<Window>();
  window->class_name = class_name;
  window->class_procedure = procedure;
  // Starts as the class's procedure but can be replaced through GWLP_WNDPROC, while
  // class_procedure keeps the original for GetClassLongPtrA.
  window->procedure = procedure;
  // Kept hidden for now: ShowWindow at the end does its work only on a change, and with the bit
  // already set it would return without WM_SHOWWINDOW, a record or activation.
  window->style = style & ~WS_VISIBLE;
  window->ex_style = ex_style;
  window->instance = instance;
  // Right and bottom lie just outside the window: x 10 with width 100 gives right 110.
  window->rect = {x, y, x + width, y + height};
  // Binds the window to the creating thread; DestroyWindow compares this queue with the caller's.
  window->queue = kq::OwnQueue();
  if (style & WS_CHILD) {
    window->parent = parent;
    // For a child the menu argument carries the control id. For other windows `parent` becomes the
    // owner instead, and the menu is only passed on in CREATESTRUCTA.
    window->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
  } else {
    window->owner = parent;
  }
  const HANDLE handle = kq::RegisterHandle(window);
  if (!handle) return nullptr;
  window->handle = static_cast<HWND>(handle);
  {
    // Entered in the lists before the first message, so that the procedure can already use the
    // handle and find the window from its parent.
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    kq::AllWindowsLocked()[window->handle] = window;
    if (style & WS_CHILD) {
      parent_window->children.push_back(window->handle);
    } else {
      std::vector<HWND>& top = kq::TopLevelWindowsLocked();
      top.insert(top.begin(), window->handle);
    }
  }
  // The structure has height before width and y before x. Its style is the one asked for,
  // WS_VISIBLE included, unlike the one stored so far.
  CREATESTRUCTA create{
      param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
      window_name, class_name, ex_style};
  // A refusal here drops the window without destroy messages, since it never got WM_CREATE.
  if (!SendMessageA(window->handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    kq::ForgetWindow(window->handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (SendMessageA(window->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // The window has seen WM_CREATE, so it goes through the full destruction. The error is set
    // afterwards, so that nothing done on the way can replace it.
    DestroyWindow(window->handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Published as it stands after WM_CREATE, normally hidden; ShowWindow publishes it again once
  // visible.
  PublishTopLevel(*window);
  if (style & WS_VISIBLE) ShowWindow(window->handle, SW_SHOW);
  return window->handle;
}

BOOL DestroyWindow(HWND handle) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  if (window->queue != kq::OwnQueue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    // A repeated call, such as one from the window's own WM_DESTROY handler, succeeds without a
    // second round of messages.
    if (window->destroying) return TRUE;
    window->destroying = true;
  }
  // The handle is forgotten in here, but `window` keeps the object alive, so its class, text and
  // style can still be read below.
  SendDestroyMessages(handle);
  if (window->is_child()) return TRUE;
  // Dialogs and message boxes tell their own end, with their result.
  if (window->visible() && window->class_name != "#32770") {
    kq::RecordWindowEvent("ended", {window->class_name, window->text, "0", "0"});
  }
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  if (kq::FindWindowObject(handle)) return TRUE;
  return kq::IsRemoteWindow(handle) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  bool was_visible;
  // Any command but SW_HIDE simply shows the window; the differences between them have no effect
  // here.
  const bool show = command != SW_HIDE;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    was_visible = window->visible();
    if (show) {
      window->style |= WS_VISIBLE;
    } else {
      window->style &= ~WS_VISIBLE;
    }
  }
  // No change means no message, repaint, record or activation.
  if (was_visible == show) return was_visible;
  // Sent after the lock is released, so that other threads need not wait for the window's
  // procedure.
  SendMessageA(handle, WM_SHOWWINDOW, show, 0);
  // On hiding, the parent has to paint the place the window covered.
  InvalidateRect(show ? handle : GetParent(handle), nullptr, TRUE);
  if (!window->is_child()) {
    PublishTopLevel(*window);
    if (show) {
      kq::RecordWindowEvent("window",
                            {window->class_name, window->text, std::to_string(window->dialog_id)});
      kq::Activate(handle);
    } else {
      kq::ActivateNext(handle, window->owner);
    }
  }
  return was_visible;
}

BOOL IsWindowVisible(HWND handle) {
  std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  // Visible only when every window above it is.
  while (window) {
    if (!window->visible()) return FALSE;
    // The climb stops at the first window that is no child, so a hidden owner does not count. A
    // shown button in a hidden dialog is not visible, nor is a child whose parent is gone.
    if (!window->is_child()) return TRUE;
    const auto parent = kq::AllWindowsLocked().find(window->parent);
    window = parent == kq::AllWindowsLocked().end() ? nullptr : parent->second;
  }
  return FALSE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  bool was_disabled;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    was_disabled = !window->enabled();
    if (enable) {
      window->style &= ~WS_DISABLED;
    } else {
      window->style |= WS_DISABLED;
      // A disabled window must not keep the keyboard focus; it is cleared directly, with no
      // WM_KILLFOCUS sent from here.
      if (window->queue->focus == handle) window->queue->focus = nullptr;
    }
  }
  // `!enable` turns any nonzero value into false, so asking with 5 to enable an enabled window
  // counts as no change.
  if (was_disabled == !enable) return was_disabled;
  SendMessageA(handle, WM_ENABLE, enable, 0);
  InvalidateRect(handle, nullptr, TRUE);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND handle) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  return window->enabled();
}

// Null can mean a bad handle as well as a window without parent or owner.
HWND GetParent(HWND handle) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return nullptr;
  return window->is_child() ? window->parent : window->owner;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
  if (!kq::FindWindowObject(handle)) return FALSE;
  // Sent as a message and not stored directly, so that a control or a replaced procedure can
  // react. The result is whatever that procedure answers.
  return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowTextA(HWND handle, LPSTR text, int size) {
  if (!text || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Ended first, so that the caller has a valid string even when the handle is bad or the
  // procedure writes nothing.
  text[0] = '\0';
  if (!kq::FindWindowObject(handle)) return 0;
  return static_cast<int>(SendMessageA(handle, WM_GETTEXT, size, reinterpret_cast<LPARAM>(text)));
}

// The NUL is not counted: "Next" gives 4 and needs a buffer of 5.
int GetWindowTextLengthA(HWND handle) {
  if (!kq::FindWindowObject(handle)) return 0;
  return static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameA(HWND handle, LPSTR name, int size) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  return CopyOut(window->class_name, name, size);
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_USERDATA:
      return window->user_data;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(window->style);
    case GWLP_ID:
      return window->id;
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  // A previous value of 0 is told from a failure by the last error.
  SetLastError(ERROR_SUCCESS);
  LONG_PTR previous = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // Refused because the window's next message would be sent through it.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      previous = reinterpret_cast<LONG_PTR>(window->procedure);
      window->procedure = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWLP_USERDATA:
      previous = window->user_data;
      window->user_data = value;
      return previous;
    case GWL_STYLE:
      previous = static_cast<LONG_PTR>(window->style);
      // Stored as it is: changing WS_VISIBLE or WS_DISABLED this way sends no message and neither
      // publishes nor activates, unlike ShowWindow and EnableWindow.
      window->style = static_cast<DWORD>(value);
      return previous;
    case GWLP_ID:
      previous = window->id;
      window->id = static_cast<int>(value);
      return previous;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

UINT_PTR GetClassLongPtrA(HWND handle, int index) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  if (index != GCLP_WNDPROC) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // Still the class's procedure after the window's own has been replaced.
  return reinterpret_cast<UINT_PTR>(window->class_procedure);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) {
  if (!procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A direct call on the current thread, by which a replacing procedure passes messages on to the
  // one it replaced.
  return procedure(window, message, wparam, lparam);
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  switch (message) {
    case WM_NCCREATE: {
      // The first text is no change: neither transcript nor notice.
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) {
        kq::StoreWindowText(handle, create->lpszName);
      }
      // CreateWindowExA gives up on zero, so a procedure that handles WM_NCCREATE itself must also
      // answer nonzero.
      return TRUE;
    }
    case WM_SETTEXT: {
      const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      // An unchanged text still counts as success but leaves no record and publishes nothing.
      if (!kq::StoreWindowText(handle, text)) return TRUE;
      if (window->is_child()) {
        kq::RecordWindowEvent("text", {std::to_string(window->id), text});
      } else {
        PublishTopLevel(*window);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      // Held during the copy, as another thread may be storing a new text.
      std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
      return CopyOut(window->text, reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_SETICON: {
      // The value indexes `icons` below, so anything but the two kinds has to stop here.
      if (wparam != ICON_SMALL && wparam != ICON_BIG) return 0;
      std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
      HICON previous = window->icons[wparam];
      window->icons[wparam] = reinterpret_cast<HICON>(lparam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
      window->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
      return reinterpret_cast<LRESULT>(window->font);
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_CLOSE:
      // Closing destroys by default; a window that wants to stay, or to ask first, must handle
      // WM_CLOSE itself.
      DestroyWindow(handle);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells the sender that the background is dealt with, though nothing is drawn here.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Painting nothing still needs this pair: BeginPaint validates the window, which would
      // otherwise keep being asked to paint.
      BeginPaint(handle, &paint);
      EndPaint(handle, &paint);
      return 0;
    }
  }
  return 0;
}
