// Where windows stand: rectangles, Z order, focus, activation, capture and
// regions.
#include <algorithm>

#include "platform/core/last_error.h"
#include "platform/core/show_window.h"
#include "platform/core/windows_errors.h"
#include "platform/user/activation.h"
#include "platform/user/desktop.h"
#include "platform/user/screen.h"
#include "platform/user/window_events.h"
#include "platform/user/window_object.h"

namespace {

using kq::Window;

// The list the window is ordered in: its parent's children or the
// top-level windows. The lock must be held.
std::vector<HWND>* SiblingsLocked(const Window& window) {
  if (!window.is_child()) return &kq::TopLevelWindowsLocked();
  // A child whose parent is no longer in the table has no list to be ordered in, and gets null.
  const auto parent = kq::AllWindowsLocked().find(window.parent);
  return parent == kq::AllWindowsLocked().end() ? nullptr : &parent->second->children;
}

// Moves the window within its list, whose front is the top of the Z order. The two topmost values
// are treated just like HWND_TOP.
bool PlaceInZOrder(const Window& window, HWND insert_after) {
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  std::vector<HWND>* siblings = SiblingsLocked(window);
  if (!siblings) return false;
  // Taking the window out first keeps it from being listed twice. It also means that a window
  // named as its own insert_after is not found below.
  siblings->erase(std::remove(siblings->begin(), siblings->end(), window.handle), siblings->end());
  if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
    siblings->insert(siblings->begin(), window.handle);
  } else if (insert_after == HWND_BOTTOM) {
    siblings->push_back(window.handle);
  } else {
    const auto after = std::find(siblings->begin(), siblings->end(), insert_after);
    // The window has already been taken out, so it goes back in at the top even though the call
    // reports failure.
    if (after == siblings->end()) {
      siblings->insert(siblings->begin(), window.handle);
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    siblings->insert(after + 1, window.handle);
  }
  return true;
}

}  // namespace

// Applies the changes in a fixed order: rectangle, Z order, showing or hiding, then repainting.
// The lock covers only the rectangle, since the later calls may reach window procedures.
BOOL SetWindowPos(HWND handle, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  // Negative sizes are refused before anything has changed; with SWP_NOSIZE the two values are
  // ignored and may be anything.
  if (!(flags & SWP_NOSIZE) && (width < 0 || height < 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    RECT& rect = window->rect;
    if (!(flags & SWP_NOMOVE)) {
      // Moving keeps the size: (10, 10, 110, 60) moved to (50, 50) becomes (50, 50, 150, 100).
      rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
      // This comes after the move because the new size is counted from the new left and top.
      rect.right = rect.left + width;
      rect.bottom = rect.top + height;
      // The surface has one pixel per point of the old rectangle, so it is dropped, and the
      // InvalidateRect at the end asks for new painting.
      window->surface.clear();
    }
  }
  if (!(flags & SWP_NOZORDER) && !PlaceInZOrder(*window, insert_after)) return FALSE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(handle, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
  if (!(flags & SWP_NOSIZE)) InvalidateRect(handle, nullptr, TRUE);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // The null insert_after equals HWND_TOP, so without SWP_NOZORDER each move would also raise the
  // window.
  if (!SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER)) return FALSE;
  if (repaint) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

BOOL BringWindowToTop(HWND handle) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  // Only a visible top-level window is activated; a child or a hidden window just moves to the
  // front of its list.
  if (!window->is_child() && window->visible()) {
    kq::Activate(handle);
    return TRUE;
  }
  return PlaceInZOrder(*window, HWND_TOP);
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  *rect = kq::ScreenRectLocked(*window);
  return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The client area is the whole rectangle, because the frame is drawn outside it and takes
  // nothing from the size.
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  *rect = {0, 0, window->width(), window->height()};
  return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  // With no frame inside the rectangle, its top left is also the client origin. For a window at
  // (100, 200), screen point (130, 250) becomes (30, 50).
  const RECT screen = kq::ScreenRectLocked(*window);
  point->x -= screen.left;
  point->y -= screen.top;
  return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return FALSE;
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  // Adds the same origin that ScreenToClient subtracts, so the two undo each other while the
  // window and its ancestors stay put.
  const RECT screen = kq::ScreenRectLocked(*window);
  point->x += screen.left;
  point->y += screen.top;
  return TRUE;
}

// The right and bottom edges are left out, so rectangles that touch share no point. A null
// rectangle holds none.
BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kq::CurrentScreenSize().width;
    case SM_CYSCREEN:
      return kq::CurrentScreenSize().height;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
  }
  // An index not handled above gives 0, and no error is set.
  return 0;
}

// Moves the keyboard focus within the calling thread's queue; a null handle just takes it away.
// Null is returned on failure, but also when no window had the focus before.
HWND SetFocus(HWND handle) {
  std::shared_ptr<Window> window;
  if (handle && !(window = kq::FindWindowObject(handle))) return nullptr;
  const std::shared_ptr<kq::MessageQueue> queue = kq::OwnQueue();
  // A window can get the focus only from the thread whose queue it belongs to.
  if (window && window->queue != queue) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND previous;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    previous = queue->focus;
    // Setting the focus where it already is sends no messages.
    if (previous == handle) return previous;
    // The new focus is stored before the messages go out, so a handler that calls GetFocus already
    // sees it.
    queue->focus = handle;
  }
  // The loser hears first and is told the winner, then the winner is told the loser. Both are sent
  // after the lock is released.
  if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  if (handle) SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  // The lock is needed even for the thread's own queue, because ForgetWindow may clear these
  // fields from another thread.
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  return kq::OwnQueue()->focus;
}

HWND GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  return kq::OwnQueue()->active;
}

HWND GetForegroundWindow() { return kq::LocalForeground(); }

BOOL SetForegroundWindow(HWND handle) {
  // A window of this process is handled here, and the request is recorded before the activation.
  // Other handles are passed on as a remote request, and only if that fails is the handle reported
  // as invalid.
  if (const std::shared_ptr<Window> window = kq::FindWindowObject(handle)) {
    if (window->is_child()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    kq::RecordWindowEvent("foreground", {window->class_name, window->text});
    kq::Activate(handle);
    return TRUE;
  }
  if (kq::RequestRemoteForeground(handle)) return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

HWND SetCapture(HWND handle) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  // The capture is kept in the queue of the window's own thread.
  HWND previous = window->queue->capture;
  window->queue->capture = handle;
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous;
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    previous = kq::OwnQueue()->capture;
    // Cleared before WM_CAPTURECHANGED is sent, so a handler that calls GetCapture no longer finds
    // the old window.
    kq::OwnQueue()->capture = nullptr;
  }
  if (previous) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  return kq::OwnQueue()->capture;
}

// Swapped edges are put in order and the corner ellipse is held between 0 and the size of the
// rectangle. Left 100, right 20 and width 200 give bounds from 20 to 100 and an ellipse width of
// 80. If either ellipse size ends up 0, Region::Contains treats the region as a plain rectangle.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  auto region = std::make_shared<kq::Region>();
  region->bounds = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)};
  region->ellipse_width =
      std::max(0, std::min(width, static_cast<int>(region->bounds.right - region->bounds.left)));
  region->ellipse_height =
      std::max(0, std::min(height, static_cast<int>(region->bounds.bottom - region->bounds.top)));
  return static_cast<HRGN>(kq::RegisterHandle(region));
}

// A null region takes the shape away, as the window's pointer is then replaced by an empty one. An
// unknown region handle fails before the window is touched.
int SetWindowRgn(HWND handle, HRGN region, BOOL redraw) {
  const std::shared_ptr<Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  std::shared_ptr<kq::Region> taken;
  if (region) {
    taken = kq::LookupHandleOf<kq::Region>(region);
    if (!taken) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The window owns it now: the caller's handle is spent.
    CloseHandle(region);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    // This shared pointer keeps the region alive now that its handle is closed.
    window->region = std::move(taken);
  }
  if (redraw) InvalidateRect(handle, nullptr, TRUE);
  return 1;
}
