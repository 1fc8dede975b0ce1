/*
 * Plays a script's steps on a thread of its own. Each turn looks at the foreground window, holds
 * the script and does at most one step, once that window is idle. Input steps post events to the
 * window's queue, wait steps compare a copy of the window's state, and snapshot steps write a
 * picture. The position moves on only when the step is done, so a wait not yet met is simply tried
 * again on the next turn. A failure is noted while the script is held, reported afterwards, and
 * ends the thread.
 */
#include "platform/user/scripted_user.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/machine/setting_values.h"
#include "platform/user/activation.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/message_loop.h"
#include "platform/user/snapshot.h"
#include "platform/user/user_steps.h"
#include "platform/user/window_description.h"
#include "platform/user/window_events.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTurnPause = std::chrono::milliseconds(10);
// How often the whole process is looked at (it reads /proc) while its
// foreground window waits idle at a step that is not done.
constexpr auto kQuietLookPause = std::chrono::milliseconds(200);
// How long one wait for a window to settle lasts before the user looks
// whether to stop, or whether the foreground has moved on.
constexpr auto kSettleSlice = std::chrono::milliseconds(200);
// The id of a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

enum class Outcome { kDone, kNotYet, kFailed };

struct Foreground {
  HWND handle = nullptr;
  std::string title;
  int dialog_id = 0;
  bool is_message_box = false;
};

// Copies what the steps compare while the window lock is held, so later checks do not read a
// window its own thread may be changing. A null handle in the result means the window is gone.
Foreground Look(HWND handle) {
  Foreground seen;
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return seen;
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  seen.handle = handle;
  seen.title = window->text;
  seen.dialog_id = window->is_message_box ? 0 : window->dialog_id;
  seen.is_message_box = window->is_message_box;
  return seen;
}

// With a deadline of now, this asks for the state instead of waiting for it.
bool IsIdle(HWND window) { return AwaitIdle(window, Clock::now()); }

// The user's wait for a window to settle (ScriptedUser::Settle).
using Settler = std::function<bool(HWND window)>;

// Counting in double keeps fractions: 1500 ms gives "1.5 s", 120000 ms gives "120 s".
std::string Seconds(std::chrono::milliseconds duration) {
  std::ostringstream text;
  text << std::chrono::duration<double>(duration).count() << " s";
  return text.str();
}

std::string WindowName(const Foreground& window) { return "window '" + window.title + "'"; }

// In screen coordinates, as GetWindowRect gives them. Odd sums round down: edges at 100 and 175
// give 137.
POINT CentreOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void Move(HWND top, POINT point) { PostInput(top, {InputEvent::kMouseMove, point}); }

// As a hand clicks: the window settles (and paints) while the button is
// down.
void Click(HWND top, POINT point, const Settler& settle) {
  Move(top, point);
  PostInput(top, {InputEvent::kMouseDown, point});
  // Whatever this returns, the button-up still follows, so a user who is stopping leaves no button
  // held down.
  settle(top);
  PostInput(top, {InputEvent::kMouseUp, point});
}

void Key(HWND top, WPARAM key, char character) {
  PostInput(top, {InputEvent::kKeyDown, {}, key});
  // Zero stands for a key that types nothing, which then sends only the key-down.
  if (character)
    PostInput(top,
              {InputEvent::kChar, {}, static_cast<WPARAM>(static_cast<unsigned char>(character))});
}

HWND Control(const Foreground& window, int id, std::string* error) {
  const HWND control = GetDlgItem(window.handle, id);
  if (!control) *error = "no control " + std::to_string(id) + " in " + WindowName(window);
  return control;
}

bool WaitMet(const UserStep& step, const Foreground& window) {
  switch (step.kind) {
    case UserStep::kWaitDialog:
      return window.dialog_id == step.id;
    case UserStep::kWaitTitle:
      // A title has to match in full, unlike a message box's text, which need only contain the
      // step's.
      return window.title == step.text;
    case UserStep::kWaitMessageBox: {
      if (!window.is_message_box) return false;
      char text[4096];
      GetDlgItemTextA(window.handle, kMessageBoxTextId, text, sizeof text);
      // An empty step text matches whatever the box says. The buffer holds 4095 characters and the
      // closing zero; text beyond that is cut off and not searched.
      return std::string_view(text).find(step.text) != std::string_view::npos;
    }
    default:
      return false;
  }
}

// An answer other than yes, no or ok means Cancel. If the box lacks that button, the lookup in Act
// reports it by id.
int AnswerId(const std::string& answer) {
  if (answer == "yes") return IDYES;
  if (answer == "no") return IDNO;
  if (answer == "ok") return IDOK;
  return IDCANCEL;
}

// Writes the snapshot a step asks for; its path, or empty with a message.
std::string Snap(const UserStep& step, HWND window, std::string* error) {
  const std::string folder = MachineSnapshotFolder(error);
  // The message is already in `error` here.
  if (folder.empty()) return "";
  return step.kind == UserStep::kSnap ? SnapWindow(window, folder, step.text, error)
                                      : SnapScreen(folder, step.text, error);
}

// Puts the step's input into the window's queue, or takes the snapshot
// (its path in `snapshot`); false with a message when it cannot be done,
// or when the user stops first.
bool Act(const UserStep& step, const Foreground& window, const Settler& settle,
         std::string* error, std::string* snapshot) {
  const HWND top = window.handle;
  switch (step.kind) {
    case UserStep::kClick: {
      const HWND control = Control(window, step.id, error);
      if (!control) return false;
      Click(top, CentreOf(control), settle);
      return true;
    }
    case UserStep::kSelect: {
      const HWND control = Control(window, step.id, error);
      if (!control) return false;
      const LRESULT rows = SendMessageA(control, LVM_GETITEMCOUNT, 0, 0);
      // Rows count from 0: a list of 3 has rows 0 to 2, and row 3 is refused.
      if (step.row >= rows) {
        *error = "no row " + std::to_string(step.row) + " in list " + std::to_string(step.id);
        return false;
      }
      RECT rect;
      GetWindowRect(control, &rect);
      // Aims 4 pixels in from the left edge and at the middle of the row's height. Were the header
      // 20 high and the rows 16, row 2 would be hit at 20 + 32 + 8 = 60 below the list's top.
      Click(top,
            {rect.left + 4,
             rect.top + kListHeaderHeight + step.row * kListRowHeight + kListRowHeight / 2},
            settle);
      return true;
    }
    case UserStep::kType: {
      const HWND control = Control(window, step.id, error);
      if (!control) return false;
      Click(top, CentreOf(control), settle);
      // The click travels through the input queue, while the selection below is sent straight to
      // the control. Without this wait the click could be handled later and undo the selection.
      if (!settle(top)) return false;
      // From 0 to -1 selects the whole text, so the Delete that follows empties the field and the
      // typed characters replace what was there. An empty step text just clears it.
      SendMessageA(control, EM_SETSEL, 0, -1);
      PostInput(top, {InputEvent::kKeyDown, {}, VK_DELETE});
      // The cast by way of unsigned char keeps bytes above 0x7F in range: where char is signed,
      // 0xE4 is -28 and would otherwise widen to a huge WPARAM instead of 228.
      for (char character : step.text) {
        PostInput(
            top,
            {InputEvent::kChar, {}, static_cast<WPARAM>(static_cast<unsigned char>(character))});
      }
      return true;
    }
    case UserStep::kKey:
      if (step.text == "ESC") Key(top, VK_ESCAPE, 0);
      if (step.text == "ENTER") Key(top, VK_RETURN, 0);
      if (step.text == "TAB") Key(top, VK_TAB, 0);
      if (step.text == "SPACE") Key(top, VK_SPACE, ' ');
      return true;
    case UserStep::kHover: {
      const HWND control = Control(window, step.id, error);
      if (!control) return false;
      Move(top, CentreOf(control));
      return true;
    }
    case UserStep::kLeave:
      // A point just off the screen's top left corner.
      Move(top, {-1, -1});
      return true;
    case UserStep::kAnswer: {
      // The answer's button is found by its id alone, so without this check a program's own dialog
      // with a control of the same id would be clicked.
      if (!window.is_message_box) {
        *error = WindowName(window) + " is no message box";
        return false;
      }
      const HWND button = Control(window, AnswerId(step.text), error);
      if (!button) return false;
      Click(top, CentreOf(button), settle);
      return true;
    }
    case UserStep::kSnap:
    case UserStep::kSnapScreen:
      *snapshot = Snap(step, top, error);
      return !snapshot->empty();
    default:
      return false;
  }
}

}  // namespace

std::chrono::milliseconds UserPatience() {
  const char* text = std::getenv(kUiPatienceVariable);
  const std::optional<uint64_t> seconds =
      text ? ParseWholeNumber(text, 1, 86400) : std::optional<uint64_t>();
  return seconds ? std::chrono::seconds(*seconds) : kDefaultUserPatience;
}

ScriptedUser::ScriptedUser(std::unique_ptr<StepScript> script, std::chrono::milliseconds patience,
                           bool describe)
    : script_(std::move(script)), patience_(patience), describe_(describe) {
  // Started in the body, when the other members are set, because Run uses them at once.
  thread_ = std::thread([this] { Run(); });
}

ScriptedUser::~ScriptedUser() {
  // Set before the wake-up, so that a woken wait finds it. The join then keeps the members alive
  // until Run has returned.
  stop_ = true;
  QueueSignal().notify_all();
  if (thread_.joinable()) thread_.join();
}

void ScriptedUser::Run() {
  // Made here because gettid names the calling thread: the watch needs the id of this thread to
  // leave it out.
  quiet_ = std::make_unique<QuietWatch>(static_cast<pid_t>(::syscall(SYS_gettid)));
  while (!stop_ && Turn()) std::this_thread::sleep_for(kTurnPause);
}

bool ScriptedUser::OutOfPatience(size_t step) {
  const Clock::time_point now = Clock::now();
  // A different step number starts the patience over and makes the next look due at once. Calls
  // between two looks answer false, so giving up can come up to one look pause later than the
  // patience itself.
  if (quiet_step_ != step) {
    quiet_step_ = step;
    quiet_->Restart();
    next_look_ = now;
  }
  if (now < next_look_) return false;
  next_look_ = now + kQuietLookPause;
  return quiet_->Look() >= patience_;
}

bool ScriptedUser::Settle(HWND window) {
  while (!stop_) {
    // Waiting in slices lets the loop notice a stop or a change of foreground, while the total
    // wait has no limit.
    if (AwaitIdle(window, Clock::now() + kSettleSlice)) return true;
    // A window that waits for another one, of its own process or another,
    // leaves the user to that one.
    if (LocalForeground() != window || !script_->MayAct(window)) return true;
  }
  return false;
}

bool ScriptedUser::Turn() {
  const HWND foreground = LocalForeground();
  if (!foreground || !script_->MayAct(foreground)) {
    // SIZE_MAX matches no step, so time spent without the turn is not counted: the next call to
    // OutOfPatience starts over.
    quiet_step_ = SIZE_MAX;
    return true;
  }
  std::string failure;
  size_t step_number = 0;
  script_->Hold(
      [&](const std::vector<std::string>& steps, bool ended, StepScript::Position* position) {
        // Asked again now that the script is held, since the answer may have changed between the
        // first check and this point.
        if (!script_->MayAct(foreground)) return;
        const Foreground window = Look(foreground);
        if (!window.handle) return;
        const bool idle = IsIdle(foreground);
        const auto waited = [&] {
          return "the foreground is " + WindowName(window) +
                 ", and the program has had nothing left to do for " + Seconds(patience_);
        };
        // Once for each pairing of window and step; otherwise the same description would be
        // printed on every turn.
        if (describe_ && idle && (described_ != foreground || described_step_ != position->next)) {
          std::fprintf(stderr, "%s", DescribeWindow(foreground).c_str());
          described_ = foreground;
          described_step_ = position->next;
        }
        // A busy window is waited for, however long it works; the process
        // is still looked at, so that its work starts the patience over.
        if (!idle) {
          OutOfPatience(position->next);
          return;
        }
        if (position->next >= steps.size()) {
          // While more steps may still come, the user waits here without limit.
          if (ended && OutOfPatience(position->next)) failure = "no step left; " + waited();
          return;
        }
        // Counted from 1 for the failure message, while the position counts from 0.
        step_number = position->next + 1;
        const std::string& line = steps[position->next];
        std::string error;
        const std::optional<UserStep> step = ParseUserStep(line, &error);
        if (!step) {
          failure = error;
          return;
        }
        if (step->is_wait() && !WaitMet(*step, window)) {
          if (OutOfPatience(position->next)) failure = "gave up on '" + line + "': " + waited();
          return;
        }
        if (!step->is_wait()) {
          std::string snapshot;
          const Settler settle = [this](HWND top) { return Settle(top); };
          if (!Act(*step, window, settle, &error, &snapshot)) {
            // A user told to stop also makes Act return false, and that is no failure of the
            // script.
            if (!stop_) failure = error + " ('" + line + "')";
            return;
          }
          if (!Settle(foreground)) return;
          if (!snapshot.empty()) {
            RecordWindowEvent("snapshot", {snapshot});
            if (describe_) std::fprintf(stderr, "picture: %s\n", snapshot.c_str());
          }
        }
        RecordWindowEvent("user", {line});
        if (step->kind == UserStep::kType) {
          // Records what the control really holds after typing, which can differ from the step's
          // text. The step may have closed the window, so the control is looked up afresh and
          // nothing is recorded if it is gone.
          if (const HWND control = GetDlgItem(foreground, step->id)) {
            char text[4096];
            GetWindowTextA(control, text, sizeof text);
            RecordWindowEvent("text", {std::to_string(step->id), text});
          }
        }
        // The early returns above leave the position alone, so the same step comes up again next
        // turn.
        ++position->next;
      });
  if (failure.empty()) return true;
  script_->Fail("step " + std::to_string(step_number) + ": " + failure);
  return false;
}

}  // namespace kq
