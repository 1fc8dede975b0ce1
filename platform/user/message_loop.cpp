/*
 * Runs a thread's modal loop and carries messages between threads, with one window lock and one
 * shared signal for all queues. SendMessageA calls the procedure directly for a window of its own
 * thread; otherwise it queues the message and sleeps until the owner answers it in AnswerSent,
 * from RunModalLoop or from a send of its own. PostInput queues input without waiting, and
 * AwaitIdle watches the idle flag that the loop sets before sleeping. RunModalLoop and AnswerSent
 * release the lock around window procedures, so what was read before such a call may have changed
 * after it.
 */
#include "platform/user/message_loop.h"

#include "platform/core/last_error.h"
#include "platform/user/activation.h"
#include "platform/user/desktop.h"
#include "platform/user/mouse_input.h"
#include "platform/user/window_events.h"

namespace kq {
namespace {

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::recursive_mutex>;

// How often a waiting loop looks for other processes' foreground requests.
constexpr auto kRequestPoll = std::chrono::milliseconds(50);

// The procedure is copied under the lock and called after this function has let it go, since it
// may send messages, run a nested loop or destroy the window. A missing window or procedure
// answers 0.
LRESULT Deliver(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC procedure = nullptr;
  if (const std::shared_ptr<Window> window = FindWindowObject(handle)) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    procedure = window->procedure;
  }
  return procedure ? procedure(handle, message, wparam, lparam) : 0;
}

// Answers one message sent by another thread; the lock is held on entry
// and on return.
void AnswerSent(MessageQueue& queue, Lock& lock) {
  const std::shared_ptr<SentMessage> message = queue.sent.front();
  // Taken out before the lock is released, so a nested loop started by the procedure does not
  // answer the same message again.
  queue.sent.pop_front();
  lock.unlock();
  const LRESULT result =
      Deliver(message->window, message->message, message->wparam, message->lparam);
  lock.lock();
  // The result is stored before the lock is next released, so a sender that sees done also sees
  // the result. All waiters share one signal, hence notify_all.
  message->result = result;
  message->done = true;
  QueueSignal().notify_all();
}

// The first window of the queue that waits to be painted; the lock is held.
HWND WindowToPaintLocked(const MessageQueue& queue) {
  for (const auto& [handle, window] : AllWindowsLocked()) {
    if (window->queue.get() == &queue && window->needs_paint && !window->destroying) {
      return handle;
    }
  }
  return nullptr;
}

// Called without the lock, because Activate may reach window procedures. A window that closed
// after the request is passed over.
void TakeUpForegroundRequests() {
  for (HWND handle : TakeForegroundRequests()) {
    if (const std::shared_ptr<Window> window = FindWindowObject(handle)) {
      RecordWindowEvent("foreground", {window->class_name, window->text});
      Activate(handle);
    }
  }
}

}  // namespace

void RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const InputEvent&)>& filter) {
  const std::shared_ptr<MessageQueue> queue = OwnQueue();
  Lock lock(WindowLock());
  ++queue->loop_depth;
  queue->woke = Clock::now();
  Clock::time_point next_request_poll = Clock::now();
  // Each pass does one piece of work and then asks `finished` again, since any handler may have
  // ended the dialog. The order of the tests is the priority: sent messages, input, hover,
  // foreground requests, painting.
  while (!finished()) {
    if (!queue->sent.empty()) {
      AnswerSent(*queue, lock);
      continue;
    }
    if (!queue->input.empty()) {
      const InputEvent event = queue->input.front();
      // The event is copied and removed before the lock is released, so a nested loop goes on with
      // the next one.
      queue->input.pop_front();
      lock.unlock();
      HandleInput(event, filter);
      lock.lock();
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (queue->hover_due && now >= *queue->hover_due) {
      // Cleared before the hover is sent; otherwise the next pass would find it due again.
      queue->hover_due.reset();
      lock.unlock();
      FireHover(*queue);
      lock.lock();
      continue;
    }
    if (now >= next_request_poll) {
      next_request_poll = now + kRequestPoll;
      lock.unlock();
      TakeUpForegroundRequests();
      lock.lock();
      continue;
    }
    if (HWND to_paint = WindowToPaintLocked(*queue)) {
      lock.unlock();
      // needs_paint is not cleared here but in BeginPaint, so a window whose procedure does not
      // call that is offered WM_PAINT again on the next pass.
      Deliver(to_paint, WM_PAINT, 0, 0);
      lock.lock();
      continue;
    }
    // A hover still to come counts as work left, so AwaitIdle goes on waiting until it has fired
    // or been dropped.
    queue->idle = !queue->hover_due.has_value();
    QueueSignal().notify_all();
    Clock::time_point wake = next_request_poll;
    // Sleeps until the earlier of the two times: with the poll 50 ms away and a hover due in 20
    // ms, the wait is 20 ms. Waking early does no harm, as every condition is tested again.
    if (queue->hover_due && *queue->hover_due < wake) wake = *queue->hover_due;
    QueueSignal().wait_until(lock, wake);
    queue->idle = false;
    queue->woke = Clock::now();
  }
  --queue->loop_depth;
  queue->idle = false;
}

bool PostInput(HWND top_level, const InputEvent& event) {
  const std::shared_ptr<Window> window = FindWindowObject(top_level);
  if (!window) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // Input and flag change under one lock, so AwaitIdle called right after this cannot take the
    // earlier idle state for the present one.
    window->queue->input.push_back(event);
    window->queue->idle = false;
  }
  QueueSignal().notify_all();
  return true;
}

bool AwaitIdle(HWND handle, Clock::time_point deadline) {
  Lock lock(WindowLock());
  for (;;) {
    // Looked up again on each pass, because the wait releases the lock and the window can go
    // meanwhile. A window that is gone or whose queue has ended counts as idle.
    const auto found = AllWindowsLocked().find(handle);
    if (found == AllWindowsLocked().end() || found->second->queue->ended) return true;
    const MessageQueue& queue = *found->second->queue;
    if (queue.idle && queue.input.empty() && queue.sent.empty()) return true;
    if (QueueSignal().wait_until(lock, deadline) == std::cv_status::timeout &&
        Clock::now() >= deadline) {
      return false;
    }
  }
}

}  // namespace kq

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
  if (!window) return 0;
  const std::shared_ptr<kq::MessageQueue> own = kq::OwnQueue();
  // A thread that queued a message to itself would wait for its own answer, so its own windows are
  // called directly.
  if (window->queue == own) return kq::Deliver(handle, message, wparam, lparam);

  auto sent = std::make_shared<kq::SentMessage>(kq::SentMessage{handle, message, wparam, lparam});
  kq::Lock lock(kq::WindowLock());
  // An ended queue has no thread left to answer, and waiting on it would not end.
  if (window->queue->ended) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Sender and queue share the message, so it stays valid for AnswerSent after it has been taken
  // from the queue.
  window->queue->sent.push_back(sent);
  window->queue->idle = false;
  kq::QueueSignal().notify_all();
  // Meanwhile this thread answers what is sent to its own windows.
  while (!sent->done && !sent->failed) {
    if (!own->sent.empty()) {
      kq::AnswerSent(*own, lock);
      continue;
    }
    kq::QueueSignal().wait(lock);
  }
  if (sent->failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return sent->result;
}
