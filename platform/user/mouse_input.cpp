/*
 * Turns input events into window messages and keeps the mouse tracking of each queue. HandleInput
 * offers keys to the filter and then to the focus; for the mouse it finds the window with
 * WindowAtPoint, updates the tracking and sends to the capture or else to the window found.
 * _TrackMouseEvent starts tracking, MouseMovedOver ends it or restarts its hover time, and
 * FireHover uses up the hover once RunModalLoop finds it due. The lock is held only for short
 * reads and writes of this state and not during SendMessageA, so window lists are copied first.
 */
#include "platform/user/mouse_input.h"

#include "platform/core/last_error.h"

namespace kq {
namespace {

using Lock = std::unique_lock<std::recursive_mutex>;

// The deepest window under the point below `handle` that does not let the
// point through; null when all of them do.
HWND Descend(HWND handle, POINT screen) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    const auto found = AllWindowsLocked().find(handle);
    // The handle comes from a copied list, so the window may have been destroyed since; it then
    // counts as not hit.
    if (found == AllWindowsLocked().end()) return nullptr;
    const Window& window = *found->second;
    // Returning before the children are looked at takes out the whole subtree. Only a disabled
    // child is skipped here, since WindowAtPoint has already dealt with disabled top-level
    // windows.
    if (!window.visible() || (window.is_child() && !window.enabled())) return nullptr;
    const RECT rect = ScreenRectLocked(window);
    if (!PtInRect(&rect, screen)) return nullptr;
    // The region is in the window's own coordinates: for a window at (100, 50), the screen point
    // (130, 60) is tested as (30, 10).
    if (window.region && !window.region->Contains({screen.x - rect.left, screen.y - rect.top})) {
      return nullptr;
    }
    children = window.children;
  }
  // The first child with a hit wins, so where children overlap the order of the list decides.
  for (HWND child : children) {
    if (HWND hit = Descend(child, screen)) return hit;
  }
  // Asked only when no child took the point, so a window that answers HTTRANSPARENT can still have
  // children that are hit. The message carries screen coordinates, unlike the mouse messages sent
  // later.
  const LRESULT answer = SendMessageA(handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  return answer == HTTRANSPARENT || answer == HTNOWHERE ? nullptr : handle;
}

LPARAM ClientPoint(HWND handle, POINT screen) {
  ScreenToClient(handle, &screen);
  return MAKELPARAM(screen.x, screen.y);
}

// Follows the mouse for _TrackMouseEvent: leaving the tracked window ends
// the tracking with WM_MOUSELEAVE; moving inside it restarts the hover
// time.
void MouseMovedOver(MessageQueue& queue, HWND hit, POINT screen) {
  HWND left = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // Kept up to date without tracking too, because _TrackMouseEvent and FireHover compare against
    // it.
    queue.under_mouse = hit;
    queue.mouse = screen;
    if (queue.tracked && hit != queue.tracked) {
      // The tracking is cleared under the lock and the message sent afterwards, so a handler of
      // WM_MOUSELEAVE can start new tracking without losing it here.
      if (queue.track_flags & TME_LEAVE) left = queue.tracked;
      queue.tracked = nullptr;
      queue.track_flags = 0;
      queue.hover_due.reset();
    } else if (queue.tracked && (queue.track_flags & TME_HOVER)) {
      // Every move inside the window pushes the hover back by the full time: with 400 ms, a move
      // after 300 ms makes it due 700 ms after the start.
      queue.hover_due = std::chrono::steady_clock::now() + queue.hover_time;
    }
  }
  if (left) SendMessageA(left, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

HWND WindowAtPoint(POINT screen) {
  std::vector<HWND> top_level;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    top_level = TopLevelWindowsLocked();
  }
  for (HWND handle : top_level) {
    const std::shared_ptr<Window> window = FindWindowObject(handle);
    if (!window) continue;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      const RECT rect = ScreenRectLocked(*window);
      if (!window->visible() || !PtInRect(&rect, screen)) continue;
      // A disabled window (the owner of a modal box) takes no clicks, nor
      // lets them through.
      if (!window->enabled()) return nullptr;
    }
    // A top-level window can contain the point and still give no hit, through its region or its
    // hit-test answer; the search then goes on with the next one.
    if (HWND hit = Descend(handle, screen)) return hit;
  }
  return nullptr;
}

void HandleInput(const InputEvent& event, const std::function<bool(const InputEvent&)>& filter) {
  const std::shared_ptr<MessageQueue> queue = OwnQueue();
  if (event.kind == InputEvent::kKeyDown || event.kind == InputEvent::kChar) {
    // A key the filter has handled does not reach the focus, so a dialog can use it for itself.
    if (filter && filter(event)) return;
    HWND focus;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      focus = queue->focus;
    }
    // Without a focus the key is dropped. The last argument is a repeat count of 1.
    if (focus)
      SendMessageA(focus, event.kind == InputEvent::kKeyDown ? WM_KEYDOWN : WM_CHAR, event.key, 1);
    return;
  }
  // Needed even while the mouse is captured, as tracking follows the window really under the mouse
  // and not the one that gets the messages.
  const HWND hit = WindowAtPoint(event.point);
  HWND capture;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    capture = queue->capture;
  }
  if (event.kind == InputEvent::kMouseMove) MouseMovedOver(*queue, hit, event.point);
  // With a capture the point may lie outside the target, and its client coordinates can then be
  // negative.
  const HWND target = capture ? capture : hit;
  if (!target) return;
  switch (event.kind) {
    case InputEvent::kMouseMove:
      SendMessageA(target, WM_MOUSEMOVE, 0, ClientPoint(target, event.point));
      break;
    case InputEvent::kMouseDown:
      SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(target, event.point));
      break;
    case InputEvent::kMouseUp:
      SendMessageA(target, WM_LBUTTONUP, 0, ClientPoint(target, event.point));
      break;
    default:
      break;
  }
}

void FireHover(MessageQueue& queue) {
  HWND target = nullptr;
  POINT mouse;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // The mouse must still be over the tracked window when the time is up; if not, the request is
    // used up without a message.
    if (queue.tracked && (queue.track_flags & TME_HOVER) && queue.under_mouse == queue.tracked) {
      target = queue.tracked;
    }
    // One hover per request.
    queue.track_flags &= ~TME_HOVER;
    // A request that also asked for TME_LEAVE keeps its window tracked after the hover; one for
    // the hover alone ends here.
    if (!queue.track_flags) queue.tracked = nullptr;
    mouse = queue.mouse;
  }
  if (target) SendMessageA(target, WM_MOUSEHOVER, 0, ClientPoint(target, mouse));
}

}  // namespace kq

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  // TME_CANCEL has to name what it cancels, so it is refused without TME_HOVER or TME_LEAVE, as
  // are unknown flags and a wrong size.
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT) ||
      (track->dwFlags & ~(TME_HOVER | TME_LEAVE | TME_CANCEL)) ||
      !(track->dwFlags & (TME_HOVER | TME_LEAVE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(track->hwndTrack);
  if (!window) return FALSE;
  kq::MessageQueue& queue = *window->queue;
  std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
  const DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
  if (track->dwFlags & TME_CANCEL) {
    // Removes only the kinds named: cancelling the hover leaves a wanted WM_MOUSELEAVE in force.
    // For a window that is not tracked nothing changes, and the call still succeeds.
    if (queue.tracked == track->hwndTrack) {
      queue.track_flags &= ~kinds;
      if (!(queue.track_flags & TME_HOVER)) queue.hover_due.reset();
      if (!queue.track_flags) queue.tracked = nullptr;
    }
    return TRUE;
  }
  // A queue tracks one window at a time. Another window starts with no flags, while a second call
  // for the same window adds to them, so TME_LEAVE followed by TME_HOVER gives both.
  if (queue.tracked != track->hwndTrack) queue.track_flags = 0;
  queue.tracked = track->hwndTrack;
  queue.track_flags |= kinds;
  queue.hover_time =
      std::chrono::milliseconds(track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime);
  // The time starts now only if the mouse is already over the window; otherwise MouseMovedOver
  // starts it with the first move there.
  if ((kinds & TME_HOVER) && queue.under_mouse == track->hwndTrack) {
    queue.hover_due = std::chrono::steady_clock::now() + queue.hover_time;
  }
  return TRUE;
}
