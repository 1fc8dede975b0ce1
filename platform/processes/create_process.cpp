/*
 * Starts host programs through the Windows process calls and keeps their state in a named process
 * record that parent and child share. CreateProcessA finds the program, writes the record, starts
 * the child with the record's name in its environment, and then adds the child's pid. ResumeThread
 * and SetPriorityClass later work by changing that record under ProcessRecordLock. This process's
 * own record name and priority are held in memory behind own_mutex. Starts, resumes and priority
 * changes are also added to the transcript.
 */
#include "platform/processes/create_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/windows_path.h"
#include "platform/machine/transcript.h"
#include "platform/processes/command_line.h"
#include "platform/processes/entry.h"
#include "platform/processes/process.h"
#include "platform/text/wide_text.h"

extern char** environ;

namespace kq {
namespace {

// Guards own_record and own_priority. It is released before a ProcessRecordLock is taken, so the
// two are never held together here.
std::mutex own_mutex;
std::string own_record;
DWORD own_priority = NORMAL_PRIORITY_CLASS;

// The handle CreateProcessA gives for the started program's thread.
class MainThreadObject : public HandleObject {
 public:
  explicit MainThreadObject(std::string record) : record_(std::move(record)) {}
  const std::string& record() const { return record_; }

 private:
  // Constant after construction, so threads can read it without a lock.
  const std::string record_;
};

// Compared by value before any handle lookup; it is not registered in the handle table here.
HANDLE const kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// A program file has an extension when its last part holds a dot.
bool HasExtension(std::string_view path) {
  // Only the last part counts: the dot in "C:\a.b\tool" belongs to a folder, so the program still
  // gets ".exe".
  return FinalPathPart(path).find('.') != std::string_view::npos;
}

bool IsFile(const MappedPath& mapped) {
  struct stat status;
  return mapped.exists && ::stat(mapped.host.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Finds the program named at the start of `line`, as Windows does.
DWORD FindProgram(std::string_view line, MappedPath* program) {
  if (!line.empty() && line.front() == '"') {
    const size_t close = line.find('"', 1);
    // The name ends at the closing quote, or at the end of the line when there is none. Blanks
    // inside belong to it, and no shorter name is tried.
    std::string name(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    if (!HasExtension(name)) name += ".exe";
    if (!MapWindowsPath(name, program)) return GetLastError();
    return IsFile(*program) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }
  size_t end = 0;
  // Without quotes a blank may belong to the path, so ever longer beginnings are tried and the
  // first that names a file wins. "C:\My Tools\run -x" tries "C:\My.exe", then "C:\My
  // Tools\run.exe". The check for npos must come before the next search, where end + 1 would wrap
  // to 0 and start again.
  while (true) {
    end = line.find_first_of(" \t", end + 1);
    std::string name(line.substr(0, end));
    if (!HasExtension(name)) name += ".exe";
    if (MapWindowsPath(name, program) && IsFile(*program)) return ERROR_SUCCESS;
    if (end == std::string_view::npos) return ERROR_FILE_NOT_FOUND;
  }
}

// A host program: an executable file that is an ELF image or a script.
bool IsHostProgram(const std::string& host) {
  if (::access(host.c_str(), X_OK) != 0) return false;
  char magic[4] = {};
  FILE* file = std::fopen(host.c_str(), "rb");
  if (!file) return false;
  const size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part of
  // the \x escape. The number of bytes read is checked first, so a shorter file is never taken for
  // an ELF image.
  return (got == 4 && std::memcmp(magic,
                                  "\x7f"
                                  "ELF",
                                  4) == 0) ||
         (got >= 2 && magic[0] == '#' && magic[1] == '!');
}

std::vector<std::string> ChildEnvironment(const std::string& record) {
  std::vector<std::string> environment;
  const std::string prefix = std::string(kProcessRecordVariable) + "=";
  for (char** entry = environ; *entry; ++entry) {
    // This process may carry a record name of its own. Dropping that entry leaves the child with
    // exactly one, its own. The "=" in the prefix keeps variables whose names merely begin alike.
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + record);
  return environment;
}

void RecordOwnPriority(DWORD priority) {
  std::string record_name;
  {
    std::lock_guard<std::mutex> lock(own_mutex);
    own_priority = priority;
    // A copy lets the record file be handled after own_mutex is released.
    record_name = own_record;
  }
  ProcessRecord record;
  std::string image;
  // Without a record the new priority is kept in memory and the transcript only, and the image
  // name then comes from OwnImagePath.
  if (!record_name.empty()) {
    ProcessRecordLock lock;
    if (ReadProcessRecord(record_name, &record)) {
      record.priority = priority;
      WriteProcessRecord(record_name, record);
      image = record.image;
    }
  }
  AppendTranscriptEvent(::getpid(), FinalPathPart(image.empty() ? OwnImagePath() : image),
                        "priority", {PriorityName(priority)});
}

}  // namespace

std::string OwnProcessRecord() {
  std::lock_guard<std::mutex> lock(own_mutex);
  return own_record;
}

void SetOwnProcessRecord(const std::string& name, DWORD priority) {
  // Both values change under one lock, so no reader sees the name of one record with the priority
  // of another.
  std::lock_guard<std::mutex> lock(own_mutex);
  own_record = name;
  own_priority = priority;
}

}  // namespace kq

BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD creation_flags, LPVOID,
                    LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                    LPPROCESS_INFORMATION process_information) {
  const std::string line = command_line ? command_line : "";
  if ((!application_name && line.empty()) || !process_information) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kq::MappedPath program;
  // An application name is taken as it stands, with no ".exe" added and no shorter beginnings
  // tried. Only a command line goes through FindProgram.
  const DWORD found = application_name
                          ? (kq::MapWindowsPath(application_name, &program)
                                 ? (kq::IsFile(program) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
                                 : GetLastError())
                          : kq::FindProgram(line, &program);
  if (found != ERROR_SUCCESS) {
    SetLastError(found);
    return FALSE;
  }
  if (!kq::IsHostProgram(program.host)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
  }
  kq::MappedPath folder;
  const std::string folder_text =
      current_directory ? current_directory : kq::CurrentWindowsFolder();
  if (!kq::MapWindowsPath(folder_text, &folder)) return FALSE;
  struct stat folder_status;
  if (!folder.exists || ::stat(folder.host.c_str(), &folder_status) != 0 ||
      !S_ISDIR(folder_status.st_mode)) {
    // A path that exists but is no folder gives ERROR_DIRECTORY; one that does not exist gives
    // ERROR_PATH_NOT_FOUND.
    SetLastError(folder.exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }

  const std::string whole_line = line.empty() ? std::string(application_name) : line;
  kq::ProcessRecord record;
  record.parent = ::getpid();
  // The system can give a pid to a later process, so the start time is stored beside it.
  record.parent_start = kq::ProcessStartTime(::getpid()).value_or(0);
  record.image = program.host;
  record.line = whole_line;
  record.show = startup_info && (startup_info->dwFlags & STARTF_USESHOWWINDOW)
                    ? startup_info->wShowWindow
                    : SW_SHOWDEFAULT;
  record.folder = folder.windows;
  record.suspended = (creation_flags & CREATE_SUSPENDED) != 0;
  // When both flags are set, the later line wins and the priority is high. With neither, the
  // record keeps its initial priority.
  if (creation_flags & IDLE_PRIORITY_CLASS) record.priority = IDLE_PRIORITY_CLASS;
  if (creation_flags & HIGH_PRIORITY_CLASS) record.priority = HIGH_PRIORITY_CLASS;
  const std::string record_name = kq::NewProcessRecordName();
  // The record must exist before the child starts, since the child receives its name at once.
  if (!kq::WriteProcessRecord(record_name, record)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }

  std::vector<std::string> arguments;
  for (const std::u16string& argument :
       kq::SplitCommandLine(kq::WideFromUtf8(whole_line).value_or(u""))) {
    arguments.push_back(kq::Utf8FromWide(argument));
  }
  // A line of blanks splits into nothing, and the next assignment needs an element to write to.
  if (arguments.empty()) arguments.emplace_back();
  // The program receives its host path here, however the command line spelled it.
  arguments[0] = program.host;
  const std::vector<std::string> environment = kq::ChildEnvironment(record_name);
  HANDLE process = nullptr;
  const DWORD started = kq::StartProcess(arguments, folder.host.c_str(), &process, &environment);
  if (started != ERROR_SUCCESS) {
    // No program will use the record after a failed start, so it is taken away again.
    kq::RemoveProcessRecord(record_name);
    SetLastError(started);
    return FALSE;
  }
  const std::shared_ptr<kq::ProcessObject> object = kq::LookupHandleOf<kq::ProcessObject>(process);
  object->set_record(record_name);
  {
    kq::ProcessRecordLock lock;
    kq::ProcessRecord written;
    // The record is read again under the lock instead of reusing the copy above, so that changes
    // made to it since the first write are kept.
    if (kq::ReadProcessRecord(record_name, &written)) {
      written.pid = object->pid();
      // The program waits for its pid in the record, so it has not ended.
      written.start = kq::ProcessStartTime(object->pid()).value_or(0);
      kq::WriteProcessRecord(record_name, written);
    }
  }
  kq::AppendTranscriptEvent(object->pid(), kq::FinalPathPart(program.windows), "start",
                            {whole_line, std::to_string(record.show), folder.windows});
  process_information->hProcess = process;
  process_information->hThread =
      kq::RegisterHandle(std::make_shared<kq::MainThreadObject>(record_name));
  process_information->dwProcessId = static_cast<DWORD>(object->pid());
  // On Linux the main thread's id equals the process id.
  process_information->dwThreadId = static_cast<DWORD>(object->pid());
  return TRUE;
}

// Returns the earlier suspend count as Windows does: 1 when the program was suspended, 0 when it
// was running or has ended, and -1 for a handle of another kind. Suspension is a flag and not a
// count, so a second call gives 0.
DWORD ResumeThread(HANDLE thread) {
  const std::shared_ptr<kq::MainThreadObject> object =
      kq::LookupHandleOf<kq::MainThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  kq::ProcessRecord record;
  DWORD resumer_priority;
  {
    std::lock_guard<std::mutex> lock(kq::own_mutex);
    resumer_priority = kq::own_priority;
  }
  {
    kq::ProcessRecordLock lock;
    if (!kq::ReadProcessRecord(object->record(), &record)) return 0;  // it has ended
    if (!record.suspended) return 0;
    // The program is released by this change of its record alone; no signal is sent from here.
    record.suspended = false;
    record.resumer_priority = resumer_priority;
    kq::WriteProcessRecord(object->record(), record);
  }
  kq::AppendTranscriptEvent(record.pid, kq::FinalPathPart(record.image), "resume", {});
  return 1;
}

HANDLE GetCurrentProcess() { return kq::kCurrentProcessPseudoHandle; }

BOOL SetPriorityClass(HANDLE process, DWORD priority_class) {
  // Exactly one class is accepted; a combination of classes or other creation flags matches no
  // case and is refused.
  switch (priority_class) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Must come before the lookup, because the pseudo handle stands for no table entry; the change
  // goes to this process's own state.
  if (process == kq::kCurrentProcessPseudoHandle) {
    kq::RecordOwnPriority(priority_class);
    return TRUE;
  }
  const std::shared_ptr<kq::ProcessObject> object = kq::LookupHandleOf<kq::ProcessObject>(process);
  if (!object) return FALSE;
  kq::ProcessRecord record;
  {
    kq::ProcessRecordLock lock;
    // A program that has ended, or that no record follows, keeps nothing.
    if (object->record().empty() || !kq::ReadProcessRecord(object->record(), &record)) {
      return TRUE;
    }
    record.priority = priority_class;
    kq::WriteProcessRecord(object->record(), record);
  }
  // Written after the lock is released, from the copy read under it.
  kq::AppendTranscriptEvent(record.pid, kq::FinalPathPart(record.image), "priority",
                            {kq::PriorityName(priority_class)});
  return TRUE;
}
