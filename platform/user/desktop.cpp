/*
 * Keeps a machine-wide list of top-level windows in a text store, one line per window plus at most
 * one foreground line. Changes go through ChangeDesktop, which locks the store, parses it into a
 * DesktopState, lets a callback edit that and writes the whole text back; the two getters only
 * read. Parsing drops entries whose process is dead, so a change also clears them from the store.
 * Foreground requests travel apart from it, in one file per target pid that other processes append
 * to and the target renames, reads and removes.
 */
#include "platform/user/desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/processes/process_records.h"
#include "platform/text/quoted_text.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr std::string_view kDesktopStore = "desktop";
constexpr std::string_view kRequestSuffix = ".requests.";
constexpr size_t kMaxDesktopSize = 1 << 20;

struct DesktopState {
  std::vector<DesktopWindow> windows;
  std::optional<DesktopWindow> foreground;
};

// Splits off the text before the first blank and moves the view past that blank: "12 34" gives
// "12" and leaves "34". Without a blank the whole rest is the word and the view ends up empty.
std::string_view NextWord(std::string_view* line) {
  const size_t blank = line->find(' ');
  const std::string_view word = line->substr(0, blank);
  line->remove_prefix(blank == std::string_view::npos ? line->size() : blank + 1);
  return word;
}

bool ReadQuoted(std::string_view* line, std::string* text) {
  std::u16string wide;
  if (!ReadQuotedText(line, &wide)) return false;
  *text = Utf8FromWide(wide);
  // Drops the one separating blank, so that the next quoted text starts at the front of the view.
  if (!line->empty() && line->front() == ' ') line->remove_prefix(1);
  return true;
}

// "window PID START VALUE VISIBLE CLASS TITLE" or "foreground PID START VALUE".
std::optional<DesktopWindow> ParseEntry(std::string_view line, bool with_names) {
  DesktopWindow window;
  // Each NextWord moves the view on, so these statements must keep the order in which Describe
  // writes the fields. A value of 0, the null handle, is refused.
  const auto pid = ParseWholeNumber(NextWord(&line), 1, 0x7FFFFFFF);
  const auto start = ParseWholeNumber(NextWord(&line), 0, UINT64_MAX);
  const auto value = ParseWholeNumber(NextWord(&line), 1, UINT64_MAX);
  if (!pid || !start || !value) return std::nullopt;
  window.pid = static_cast<pid_t>(*pid);
  window.start = *start;
  window.value = static_cast<uintptr_t>(*value);
  if (with_names) {
    const std::string_view visible = NextWord(&line);
    window.visible = visible == "1";
    if (!ReadQuoted(&line, &window.class_name) || !ReadQuoted(&line, &window.title)) {
      return std::nullopt;
    }
  }
  // The start time tells this process from a later one given the same pid.
  if (!IsProcessAlive(window.pid, window.start)) return std::nullopt;
  return window;
}

// A failed read gives an empty state, and window lines that do not parse are skipped.
DesktopState ReadDesktop(const std::string& path) {
  DesktopState state;
  std::string text;
  std::string error;
  if (!ReadStore(path, kMaxDesktopSize, &text, &error)) return state;
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    const std::string_view kind = NextWord(&line);
    if (kind == "window") {
      if (auto window = ParseEntry(line, true)) state.windows.push_back(std::move(*window));
    } else if (kind == "foreground") {
      state.foreground = ParseEntry(line, false);
    }
  }
  return state;
}

std::string Describe(const DesktopWindow& window) {
  return std::to_string(window.pid) + " " + std::to_string(window.start) + " " +
         std::to_string(window.value);
}

void WriteDesktop(const std::string& path, const DesktopState& state) {
  std::string text;
  for (const DesktopWindow& window : state.windows) {
    // A name that WideFromUtf8 cannot convert is written as an empty one, which keeps the entry
    // itself.
    text += "window " + Describe(window) + (window.visible ? " 1 " : " 0 ") +
            QuoteText(WideFromUtf8(window.class_name).value_or(u"")) + " " +
            QuoteText(WideFromUtf8(window.title).value_or(u"")) + "\n";
  }
  if (state.foreground) text += "foreground " + Describe(*state.foreground) + "\n";
  std::string error;
  ReplaceFile(path, text, &error);
}

DesktopWindow OwnEntry(HWND window) {
  DesktopWindow entry;
  entry.pid = ::getpid();
  // Looked up once per process; 0 is used when the start time cannot be read, and ParseEntry
  // accepts it.
  static const uint64_t own_start = ProcessStartTime(::getpid()).value_or(0);
  entry.start = own_start;
  entry.value = reinterpret_cast<uintptr_t>(window);
  return entry;
}

// Names and visibility are left out, so a window keeps its identity when its title changes.
bool SameWindow(const DesktopWindow& a, const DesktopWindow& b) {
  return a.pid == b.pid && a.start == b.start && a.value == b.value;
}

// Reads, changes and writes the desktop under its lock.
template <typename Change>
void ChangeDesktop(Change change) {
  std::string path;
  std::string error;
  if (!MachineStorePath(kDesktopStore, &path, &error)) return;
  // Held until the function returns, so that no other process's change falls between the read and
  // the write and is lost.
  StoreLock lock(path);
  if (!lock.held(&error)) return;
  DesktopState state = ReadDesktop(path);
  change(&state);
  WriteDesktop(path, state);
}

std::string RequestPath(pid_t pid) {
  std::string path;
  std::string error;
  if (!MachineStorePath(kDesktopStore, &path, &error)) return "";
  return path + std::string(kRequestSuffix) + std::to_string(pid);
}

}  // namespace

void PublishWindow(HWND window, const std::string& class_name, const std::string& title,
                   bool visible) {
  DesktopWindow entry = OwnEntry(window);
  entry.class_name = class_name;
  entry.title = title;
  entry.visible = visible;
  // A known window is replaced where it stands, which keeps the publishing order; returning from
  // the callback still leads to the write.
  ChangeDesktop([&](DesktopState* state) {
    for (DesktopWindow& known : state->windows) {
      if (SameWindow(known, entry)) {
        known = entry;
        return;
      }
    }
    state->windows.push_back(entry);
  });
}

void WithdrawFromDesktop(HWND window) {
  const DesktopWindow entry = OwnEntry(window);
  ChangeDesktop([&](DesktopState* state) {
    std::vector<DesktopWindow>& windows = state->windows;
    for (auto known = windows.begin(); known != windows.end(); ++known) {
      if (SameWindow(*known, entry)) {
        windows.erase(known);
        break;
      }
    }
    if (state->foreground && SameWindow(*state->foreground, entry)) state->foreground.reset();
  });
}

void PublishForeground(HWND window) {
  const DesktopWindow entry = OwnEntry(window);
  ChangeDesktop([&](DesktopState* state) {
    // Null gives up the foreground only if this process has it; another process's stays.
    if (window) {
      state->foreground = entry;
    } else if (state->foreground && state->foreground->pid == entry.pid) {
      state->foreground.reset();
    }
  });
}

void ClaimFreeForeground(HWND window) {
  const DesktopWindow entry = OwnEntry(window);
  ChangeDesktop([&](DesktopState* state) {
    // Test and claim run under one lock, so of two processes claiming at once the second finds the
    // foreground taken.
    if (state->foreground) return;
    for (const DesktopWindow& known : state->windows) {
      if (SameWindow(known, entry) && known.visible) {
        state->foreground = entry;
        return;
      }
    }
  });
}

// Reads without the lock and leaves the store as it is; windows of dead processes are missing only
// from the answer.
std::vector<DesktopWindow> DesktopWindows() {
  std::string path;
  std::string error;
  if (!MachineStorePath(kDesktopStore, &path, &error)) return {};
  return ReadDesktop(path).windows;
}

std::optional<DesktopWindow> DesktopForeground() {
  std::string path;
  std::string error;
  if (!MachineStorePath(kDesktopStore, &path, &error)) return std::nullopt;
  return ReadDesktop(path).foreground;
}

// True means that the request was written, not that the owner has acted on it.
bool RequestForeground(const DesktopWindow& window) {
  const std::string path = RequestPath(window.pid);
  std::string error;
  return !path.empty() && AppendToFile(path, std::to_string(window.value) + "\n", &error);
}

std::vector<HWND> TakeForegroundRequests() {
  std::vector<HWND> windows;
  const std::string path = RequestPath(::getpid());
  struct stat status;
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return windows;
  // Renamed before reading, so that a request arriving meanwhile is kept.
  const std::string taken = path + ".taken";
  if (::rename(path.c_str(), taken.c_str()) != 0) return windows;
  std::string text;
  std::string error;
  ReadWholeFile(taken, kMaxDesktopSize, &text, &error);
  ::unlink(taken.c_str());
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    // Lines that are no number from 1 up are skipped. Order and duplicates are kept, and the
    // handles are not checked for a window still behind them.
    if (const auto value = ParseWholeNumber(line, 1, UINT64_MAX)) {
      windows.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(*value)));
    }
  }
  return windows;
}

}  // namespace kq
