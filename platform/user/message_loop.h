// The modal loops of this platform (dialog boxes and message boxes) and
// the sending of messages between threads. A thread waiting in a loop or in
// SendMessageA still answers what others send to its windows, so two
// threads that send to each other never deadlock.
#pragma once

#include <functional>

#include "platform/user/window_object.h"

namespace kq {

// Runs the calling thread's loop until `finished` (called under the window
// lock) holds: answers sent messages, dispatches input through `filter`
// first (a dialog's keyboard handling; true: handled), and paints when
// nothing else waits.
void RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const InputEvent&)>& filter);

// Puts input into the queue of the window's thread; the lock must not be
// held. False when the window is gone.
bool PostInput(HWND top_level, const InputEvent& event);

// Waits until the window's thread waits idle in a loop with nothing left to
// do, the window is gone, or the deadline passes (false).
bool AwaitIdle(HWND window, std::chrono::steady_clock::time_point deadline);

}  // namespace kq
