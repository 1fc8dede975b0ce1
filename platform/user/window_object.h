// The inside of a window and of its thread's message queue. One lock, the
// window lock, guards every window's fields and every queue; procedures are
// always called with it released.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/user/window.h"

namespace kq {

class MessageQueue;

// What a stock control keeps beside the window.
class ControlState {
 public:
  virtual ~ControlState() = default;
};

// A rounded rectangle, in the window's own coordinates.
class Region : public HandleObject {
 public:
  RECT bounds{};
  int ellipse_width = 0;
  int ellipse_height = 0;
  bool Contains(POINT point) const;
};

class Window : public HandleObject {
 public:
  HWND handle = nullptr;
  std::string class_name;
  WNDPROC class_procedure = nullptr;
  WNDPROC procedure = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  int id = 0;
  HINSTANCE instance = nullptr;
  // Relative to the parent's client area; to the screen for a top-level one.
  RECT rect{};
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // in Z order, the top first
  LONG_PTR user_data = 0;
  std::shared_ptr<MessageQueue> queue;
  std::shared_ptr<Region> region;
  std::shared_ptr<ControlState> control;
  HICON icons[2] = {nullptr, nullptr};
  HFONT font = nullptr;
  // The part that waits to be painted, in client coordinates.
  bool needs_paint = false;
  bool needs_erase = false;
  RECT invalid{};
  // The window's surface, one 32-bit pixel per point of its rectangle.
  std::vector<uint32_t> surface;
  // A dialog's template id (0 for none) and how it ended.
  int dialog_id = 0;
  bool is_message_box = false;
  bool dialog_ended = false;
  intptr_t dialog_result = 0;
  bool destroying = false;

  bool visible() const { return style & WS_VISIBLE; }
  bool enabled() const { return !(style & WS_DISABLED); }
  bool is_child() const { return style & WS_CHILD; }
  LONG width() const { return rect.right - rect.left; }
  LONG height() const { return rect.bottom - rect.top; }
};

// Raw input that the user puts into a thread's queue, in screen
// coordinates for the mouse.
struct InputEvent {
  enum Kind { kMouseMove, kMouseDown, kMouseUp, kKeyDown, kChar } kind;
  POINT point{};
  WPARAM key = 0;
};

// A message sent from another thread, answered by the queue's thread.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool done = false;
  bool failed = false;
};

class MessageQueue {
 public:
  std::thread::id thread;
  pid_t host_thread = 0;  // the same thread as the host counts it
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<InputEvent> input;
  bool ended = false;
  // Inside a modal loop and waiting for something to do.
  bool idle = false;
  int loop_depth = 0;
  // When the loop last came in or woke from waiting: a loop that has not
  // waited since long ago is at work.
  std::chrono::steady_clock::time_point woke;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // The window under the mouse, as the last move found it.
  HWND under_mouse = nullptr;
  POINT mouse{-1, -1};  // on the screen
  // _TrackMouseEvent's request.
  HWND tracked = nullptr;
  DWORD track_flags = 0;
  std::chrono::milliseconds hover_time{400};
  std::optional<std::chrono::steady_clock::time_point> hover_due;
};

std::recursive_mutex& WindowLock();
// Woken whenever a queue gets work or a sent message is answered.
std::condition_variable_any& QueueSignal();

// The calling thread's queue, made on first use; when the thread ends, its
// windows go and messages still waiting for it fail.
std::shared_ptr<MessageQueue> OwnQueue();

// The live window behind a handle; null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> FindWindowObject(HWND window);
// Every live window of this process; the lock must be held.
std::map<HWND, std::shared_ptr<Window>>& AllWindowsLocked();
// Drops the window from the handle table, its parent and the desktop.
void ForgetWindow(HWND window);

// Replaces the window's text without the notice WM_SETTEXT gives (the
// transcript, the desktop); false when nothing changed.
bool StoreWindowText(HWND window, std::string_view text);

// The window's rectangle on the screen; the lock must be held.
RECT ScreenRectLocked(const Window& window);
// This process's top-level windows, the top of the Z order first.
std::vector<HWND>& TopLevelWindowsLocked();

// The procedure of a registered class; null when there is none.
WNDPROC ClassProcedure(std::string_view class_name);
// Registers a class; false when the name is taken.
bool AddClass(std::string_view class_name, WNDPROC procedure);

}  // namespace kq
