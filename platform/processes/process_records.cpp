/*
 * Keeps one small text file per machine program in the store's "processes" folder and checks those
 * records against the host's /proc. A record is written as "key value" lines and parsed back by
 * the same keys. A pid alone does not identify a program, because the host reuses pids, so records
 * pair it with the process start time and IsProcessAlive compares both. IsImageRunning joins the
 * two halves: it scans the records for a program file and asks whether the process behind each
 * match still lives.
 */
#include "platform/processes/process_records.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/text/quoted_text.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr size_t kMaxRecordSize = 64 << 10;

// The result of mkdir is ignored because the folder usually exists already; a real failure shows
// when a record is read or written.
std::string RecordsFolder() {
  std::string path;
  std::string error;
  if (!MachineStorePath("processes", &path, &error)) return "";
  ::mkdir(path.c_str(), 0755);
  return path;
}

// Text that cannot be converted is written as an empty quoted string, so the line keeps its form.
std::string Quoted(const std::string& text) { return QuoteText(WideFromUtf8(text).value_or(u"")); }

bool ReadNumber(std::string_view text, uint64_t max, uint64_t* number) {
  const std::optional<uint64_t> parsed = ParseWholeNumber(text, 0, max);
  if (parsed) *number = *parsed;
  return parsed.has_value();
}

// The quoted text must fill the whole value; anything left behind the closing quote makes the line
// invalid.
bool ReadString(std::string_view text, std::string* value) {
  std::u16string wide;
  if (!ReadQuotedText(&text, &wide) || !text.empty()) return false;
  *value = Utf8FromWide(wide);
  return true;
}

// The comma operator stores the value and then yields true, so "suspended 0" stores false and
// still counts as parsed. A known key with a bad number, such as "suspended 2", matches no later
// test and ends at the final false. A new field needs a line both here and in WriteProcessRecord,
// since an unknown key makes the whole record unreadable.
bool ParseRecordLine(std::string_view key, std::string_view value, ProcessRecord* record) {
  uint64_t number = 0;
  const auto whole = [&](uint64_t max) { return ReadNumber(value, max, &number); };
  if (key == "pid" && whole(0x7FFFFFFF)) return record->pid = static_cast<pid_t>(number), true;
  if (key == "start" && whole(UINT64_MAX)) return record->start = number, true;
  if (key == "parent" && whole(0x7FFFFFFF))
    return record->parent = static_cast<pid_t>(number), true;
  if (key == "parent-start" && whole(UINT64_MAX)) return record->parent_start = number, true;
  if (key == "show" && whole(0xFFFF)) return record->show = static_cast<int>(number), true;
  if (key == "suspended" && whole(1)) return record->suspended = number == 1, true;
  if (key == "priority" && whole(0xFFFFFFFF))
    return record->priority = static_cast<DWORD>(number), true;
  if (key == "resumer-priority" && whole(0xFFFFFFFF)) {
    return record->resumer_priority = static_cast<DWORD>(number), true;
  }
  if (key == "image") return ReadString(value, &record->image);
  if (key == "line") return ReadString(value, &record->line);
  if (key == "folder") return ReadString(value, &record->folder);
  return false;
}

}  // namespace

std::optional<HostProcessState> ReadHostProcessState(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::string stat;
  std::string error;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", 4096, &stat, &error)) {
    return std::nullopt;
  }
  // The name in parentheses may hold anything; the fields follow its end:
  // ") STATE PARENT ...", the start time 20 fields after the state.
  const size_t name_end = stat.rfind(')');
  // Skips the parenthesis and the blank after it, so at least one character must follow them.
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = std::string_view(stat).substr(name_end + 2);
  // With the state as fields[0], the parent is fields[1] and the start time fields[19], so
  // splitting stops at twenty. For "7 (a) b) S 3 ..." the search from the end gives "S" and "3"
  // despite the parenthesis in the name.
  while (fields.size() < 20 && !rest.empty()) {
    const size_t blank = rest.find(' ');
    fields.push_back(rest.substr(0, blank));
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
  const std::optional<uint64_t> parent = ParseWholeNumber(fields[1], 0, 0x7FFFFFFF);
  const std::optional<uint64_t> start = ParseWholeNumber(fields[19], 0, UINT64_MAX);
  if (!parent || !start) return std::nullopt;
  return HostProcessState{fields[0][0], static_cast<pid_t>(*parent), *start};
}

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  const std::optional<HostProcessState> state = ReadHostProcessState(pid);
  // A zombie keeps its /proc entry until its parent collects it, but it runs no more code, so it
  // counts as ended.
  if (!state || state->state == 'Z' || state->state == 'X') return std::nullopt;
  return state->start;
}

bool IsProcessAlive(pid_t pid, uint64_t start) {
  const std::optional<uint64_t> actual = ProcessStartTime(pid);
  return actual && *actual == start;
}

// Gives names such as "812-99401-1": pid, start time, counter. The start time separates processes
// that had the same pid, the atomic counter separates calls within one process, even from several
// threads. The name must stay free of dots, because IsImageRunning passes over names that hold
// one.
std::string NewProcessRecordName() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" +
         std::to_string(ProcessStartTime(::getpid()).value_or(0)) + "-" + std::to_string(++counter);
}

bool ReadProcessRecord(const std::string& name, ProcessRecord* record) {
  std::string text;
  std::string error;
  if (!ReadWholeFile(RecordsFolder() + "/" + name, kMaxRecordSize, &text, &error)) return false;
  // Parsed into a local first, so a failed read leaves the caller's record as it was.
  // AwaitOwnRecord relies on this when it looks at the parent after a failed read.
  ProcessRecord read;
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos ||
        !ParseRecordLine(line.substr(0, blank), line.substr(blank + 1), &read)) {
      return false;
    }
  }
  *record = read;
  return true;
}

// Numbers must fit the limits in ParseRecordLine to be read back; a `show` outside 0 to 65535, for
// example, would make the record unreadable.
bool WriteProcessRecord(const std::string& name, const ProcessRecord& record) {
  const std::string text =
      "pid " + std::to_string(record.pid) + "\nstart " + std::to_string(record.start) +
      "\nparent " + std::to_string(record.parent) + "\nparent-start " +
      std::to_string(record.parent_start) + "\nimage " + Quoted(record.image) + "\nline " +
      Quoted(record.line) + "\nshow " + std::to_string(record.show) + "\nfolder " +
      Quoted(record.folder) + "\nsuspended " + (record.suspended ? "1" : "0") + "\npriority " +
      std::to_string(record.priority) + "\nresumer-priority " +
      std::to_string(record.resumer_priority) + "\n";
  std::string error;
  return ReplaceFile(RecordsFolder() + "/" + name, text, &error);
}

void RemoveProcessRecord(const std::string& name) {
  ::unlink((RecordsFolder() + "/" + name).c_str());
}

// A lock not held (no usable root) leaves records that cannot be written
// either, so the failure needs no answer of its own.
ProcessRecordLock::ProcessRecordLock() : lock_(RecordsFolder()) {}

bool IsImageRunning(const std::string& host_path) {
  struct stat image;
  if (::stat(host_path.c_str(), &image) != 0) return false;
  const std::string folder = RecordsFolder();
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return false;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.find('.') != std::string::npos) continue;
    ProcessRecord record;
    struct stat other;
    // Files are compared by device and inode, not by path, so a symbolic or hard link to the same
    // program file matches too.
    if (!ReadProcessRecord(name, &record) || ::stat(record.image.c_str(), &other) != 0 ||
        other.st_dev != image.st_dev || other.st_ino != image.st_ino) {
      continue;
    }
    // A record not yet started counts while its creator lives.
    const bool alive = record.pid != 0 ? IsProcessAlive(record.pid, record.start)
                                       : IsProcessAlive(record.parent, record.parent_start);
    if (alive) return true;
    // A program killed before it dropped its record never will.
    if (record.pid != 0) RemoveProcessRecord(name);
  }
  return false;
}

// A value that is no known class is given as its decimal number.
std::string PriorityName(DWORD priority) {
  switch (priority) {
    case IDLE_PRIORITY_CLASS:
      return "IDLE";
    case BELOW_NORMAL_PRIORITY_CLASS:
      return "BELOW_NORMAL";
    case NORMAL_PRIORITY_CLASS:
      return "NORMAL";
    case ABOVE_NORMAL_PRIORITY_CLASS:
      return "ABOVE_NORMAL";
    case HIGH_PRIORITY_CLASS:
      return "HIGH";
    case REALTIME_PRIORITY_CLASS:
      return "REALTIME";
    default:
      return std::to_string(priority);
  }
}

}  // namespace kq
