/*
 * Keeps the process-wide tables of windows, top-level order and window classes, the lock that
 * guards them, and one message queue for each thread that asks for it. The tables are
 * function-local statics, made on first use. Functions with Locked in their name take no lock and
 * rely on the caller to hold it, also for as long as a returned reference is used. When a thread
 * ends, its queue is marked ended first, which makes FindWindowObject refuse its windows, and then
 * the windows are taken out one by one.
 */
#include "platform/user/window_object.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/core/last_error.h"
#include "platform/user/activation.h"
#include "platform/user/desktop.h"

namespace kq {
namespace {

// Lets go of the thread's windows when the thread ends, as Windows destroys
// them, and fails the messages still waiting for it.
struct QueueHolder {
  std::shared_ptr<MessageQueue> queue;
  ~QueueHolder() {
    // A thread that never called OwnQueue has no queue and no windows to clear up.
    if (!queue) return;
    std::vector<HWND> gone;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      queue->ended = true;
      for (const std::shared_ptr<SentMessage>& message : queue->sent) message->failed = true;
      queue->sent.clear();
      queue->input.clear();
      // The handles are only gathered here, because ForgetWindow erases from this same map and
      // would upset the loop.
      for (auto& [handle, window] : AllWindowsLocked()) {
        if (window->queue == queue) gone.push_back(handle);
      }
    }
    // Senders waiting on the signal have to wake to see that their messages have failed.
    QueueSignal().notify_all();
    for (HWND handle : gone) ForgetWindow(handle);
  }
};

thread_local QueueHolder own_queue;

struct ClassEntry {
  std::string name;
  WNDPROC procedure;
};

std::vector<ClassEntry>& Classes() {
  static std::vector<ClassEntry> classes;
  return classes;
}

bool SameClassName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char may
    // hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The left and top edges belong to the region, the right and bottom ones don't. A point near a
// corner is measured against the ellipse there. With bounds 0, 0, 100, 50 and an ellipse of 20 by
// 20, point (0, 0) gives 0.95² + 0.95² = 1.805 and is outside, while (3, 3) gives 0.65² + 0.65² =
// 0.845 and is inside.
bool Region::Contains(POINT point) const {
  if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top ||
      point.y >= bounds.bottom) {
    return false;
  }
  // Outside the corner ellipses' quarter, the rectangle holds the point.
  const double rx = ellipse_width / 2.0;
  const double ry = ellipse_height / 2.0;
  if (rx <= 0 || ry <= 0) return true;
  // The test uses the middle of the pixel, not its corner.
  const double x = point.x + 0.5;
  const double y = point.y + 0.5;
  const double cx = x < bounds.left + rx    ? bounds.left + rx
                    : x > bounds.right - rx ? bounds.right - rx
                                            : x;
  const double cy = y < bounds.top + ry      ? bounds.top + ry
                    : y > bounds.bottom - ry ? bounds.bottom - ry
                                             : y;
  // An unchanged coordinate means the point lies between the corners on that axis, where the edge
  // is straight.
  if (cx == x || cy == y) return true;
  const double dx = (x - cx) / rx;
  const double dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

std::recursive_mutex& WindowLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::condition_variable_any& QueueSignal() {
  static std::condition_variable_any signal;
  return signal;
}

std::map<HWND, std::shared_ptr<Window>>& AllWindowsLocked() {
  static std::map<HWND, std::shared_ptr<Window>> windows;
  return windows;
}

std::shared_ptr<MessageQueue> OwnQueue() {
  // No lock is needed: own_queue belongs to this thread, and the fields are filled in before the
  // queue is handed out.
  if (!own_queue.queue) {
    own_queue.queue = std::make_shared<MessageQueue>();
    own_queue.queue->thread = std::this_thread::get_id();
    own_queue.queue->host_thread = static_cast<pid_t>(::syscall(SYS_gettid));
  }
  return own_queue.queue;
}

// The returned pointer keeps the object alive even if the window is forgotten meanwhile, but its
// fields still need the lock.
std::shared_ptr<Window> FindWindowObject(HWND handle) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  const auto found = AllWindowsLocked().find(handle);
  if (found == AllWindowsLocked().end() || found->second->queue->ended) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return found->second;
}

// A second call for the same handle finds nothing and returns. The local pointer keeps the window
// alive after it leaves the map, since its queue, parent and owner are still read below.
void ForgetWindow(HWND handle) {
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    const auto found = AllWindowsLocked().find(handle);
    if (found == AllWindowsLocked().end()) return;
    window = found->second;
    AllWindowsLocked().erase(found);
    std::vector<HWND>& top = TopLevelWindowsLocked();
    top.erase(std::remove(top.begin(), top.end(), handle), top.end());
    if (const auto parent = AllWindowsLocked().find(window->parent);
        parent != AllWindowsLocked().end()) {
      std::vector<HWND>& siblings = parent->second->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    MessageQueue& queue = *window->queue;
    // The queue must not go on naming a handle that no longer leads to a window.
    for (HWND* held :
         {&queue.focus, &queue.active, &queue.capture, &queue.under_mouse, &queue.tracked}) {
      if (*held == handle) *held = nullptr;
    }
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  if (!window->is_child()) {
    WithdrawFromDesktop(handle);
    ActivateNext(handle, window->owner);
  }
}

// Adds the origin of each ancestor up to and including the first one that is not a child, whose
// rectangle is already in screen coordinates. A child at (10, 20, 60, 40) in a top-level window at
// (100, 200) comes out as (110, 220, 160, 240). If an ancestor is missing, the sum so far is
// returned.
RECT ScreenRectLocked(const Window& window) {
  RECT rect = window.rect;
  HWND parent = window.parent;
  while (window.is_child() && parent) {
    const auto found = AllWindowsLocked().find(parent);
    if (found == AllWindowsLocked().end()) break;
    const Window& above = *found->second;
    rect.left += above.rect.left;
    rect.right += above.rect.left;
    rect.top += above.rect.top;
    rect.bottom += above.rect.top;
    if (!above.is_child()) break;
    parent = above.parent;
  }
  return rect;
}

std::vector<HWND>& TopLevelWindowsLocked() {
  static std::vector<HWND> windows;
  return windows;
}

WNDPROC ClassProcedure(std::string_view class_name) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  for (const ClassEntry& entry : Classes()) {
    if (SameClassName(entry.name, class_name)) return entry.procedure;
  }
  return nullptr;
}

// The search and the insertion share one lock, so two threads can't both register a name. Case is
// ignored: "BUTTON" clashes with "Button".
bool AddClass(std::string_view class_name, WNDPROC procedure) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  for (const ClassEntry& entry : Classes()) {
    if (SameClassName(entry.name, class_name)) return false;
  }
  Classes().push_back({std::string(class_name), procedure});
  return true;
}

}  // namespace kq
