#include "platform/processes/entry.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/core/show_window.h"
#include "platform/files/windows_path.h"
#include "platform/machine/transcript.h"
#include "platform/processes/create_process.h"
#include "platform/processes/process_records.h"

namespace kq {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

std::string QuotedIfBlank(const std::string& argument) {
  return argument.find_first_of(" \t") == std::string::npos ? argument : "\"" + argument + "\"";
}

// The record a host (a shell, a test) did not write: this process writes
// its own, as a program started without a creator's record.
std::string RegisterOwnRecord(int argc, char** argv, ProcessRecord* record) {
  record->pid = ::getpid();
  record->start = ProcessStartTime(::getpid()).value_or(0);
  record->parent = ::getppid();
  record->parent_start = ProcessStartTime(::getppid()).value_or(0);
  record->image = OwnImagePath();
  std::string image_windows = WindowsFormOfHostPath(record->image);
  record->line = QuotedIfBlank(image_windows.empty() ? record->image : image_windows);
  for (int i = 1; i < argc; ++i) record->line += " " + QuotedIfBlank(argv[i]);
  record->show = SW_SHOWDEFAULT;
  record->folder = CurrentWindowsFolder();
  const std::string name = NewProcessRecordName();
  WriteProcessRecord(name, *record);
  AppendTranscriptEvent(record->pid, FinalPathPart(record->image), "start",
                        {record->line, std::to_string(record->show), record->folder});
  return name;
}

// Far longer than a creator takes between starting a program and writing
// its pid; a record that never comes is given up.
constexpr auto kRecordWait = std::chrono::seconds(30);

// Waits until the creator has written this process's pid into the record.
bool AwaitOwnRecord(const std::string& name, ProcessRecord* record) {
  const auto deadline = std::chrono::steady_clock::now() + kRecordWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadProcessRecord(name, record) && record->pid == ::getpid()) return true;
    if (record->parent != 0 && !IsProcessAlive(record->parent, record->parent_start)) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// Nothing runs before ResumeThread. A program whose creator ended without
// resuming it ends unrun.
bool AwaitResume(const std::string& name, ProcessRecord* record) {
  while (record->suspended) {
    if (!IsProcessAlive(record->parent, record->parent_start)) return false;
    std::this_thread::sleep_for(kPollInterval);
    if (!ReadProcessRecord(name, record)) return false;
  }
  // One processor: a HIGH creator leaves an IDLE program no time to run.
  if (record->priority == IDLE_PRIORITY_CLASS && record->resumer_priority == HIGH_PRIORITY_CLASS) {
    while (IsProcessAlive(record->parent, record->parent_start)) {
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  return true;
}

}  // namespace

HINSTANCE OwnInstance() {
  // Any value that is not null, the same for every caller.
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
}

std::string_view CommandLineTail(std::string_view line) {
  size_t end;
  if (!line.empty() && line.front() == '"') {
    end = line.find('"', 1);
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    end = std::min(line.find_first_of(" \t"), line.size());
  }
  line.remove_prefix(end);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::string OwnImagePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  return length > 0 && length < static_cast<ssize_t>(sizeof path) ? std::string(path, length) : "";
}

int RunMachineProgram(int argc, char** argv, const MachineProgram& program) {
  ProcessRecord record;
  std::string name;
  if (const char* given = std::getenv(kProcessRecordVariable)) name = given;
  // The variable is meant for this program alone, not for what it starts.
  ::unsetenv(kProcessRecordVariable);
  if (name.empty()) {
    name = RegisterOwnRecord(argc, argv, &record);
  } else if (!AwaitOwnRecord(name, &record)) {
    return 1;
  }
  SetOwnProcessRecord(name, record.priority);
  SetCurrentWindowsFolder(record.folder.empty() ? CurrentWindowsFolder() : record.folder);
  if (!AwaitResume(name, &record)) {
    RemoveProcessRecord(name);
    return 1;
  }
  const std::string tail(CommandLineTail(record.line));
  const int status = program(OwnInstance(), tail, record.show);
  AppendTranscriptEvent(::getpid(), FinalPathPart(record.image), "exit", {std::to_string(status)});
  RemoveProcessRecord(name);
  return status;
}

}  // namespace kq
