// The machine's running programs: one record per program in the machine
// root's folder "processes/", which every process of the machine reads.
// The creator writes a program's record before the program starts (so that
// it can be started suspended and its priority set) and the program drops
// it when it ends. A record names its process by pid and start time, so a
// program that died without dropping it (a kill -9) holds nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/windows_types.h"
#include "platform/machine/store_file.h"

constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;

namespace kq {

struct ProcessRecord {
  pid_t pid = 0;  // 0 while its creator has not started it yet
  uint64_t start = 0;
  pid_t parent = 0;
  uint64_t parent_start = 0;
  std::string image;   // host path of the program file
  std::string line;    // its command line
  int show = 10;       // SW_SHOWDEFAULT
  std::string folder;  // its Windows folder
  bool suspended = false;
  DWORD priority = NORMAL_PRIORITY_CLASS;
  // The priority of whoever resumed it, at that moment.
  DWORD resumer_priority = NORMAL_PRIORITY_CLASS;
};

// What the host says of a process: its state letter, its parent and its
// start time (clock ticks since boot); nullopt for a process that is gone.
struct HostProcessState {
  char state;
  pid_t parent;
  uint64_t start;
};
std::optional<HostProcessState> ReadHostProcessState(pid_t pid);

// The start time of a live process; nullopt for a process that is gone or
// has ended and waits to be reaped.
std::optional<uint64_t> ProcessStartTime(pid_t pid);
bool IsProcessAlive(pid_t pid, uint64_t start);

// A new record's name in processes/, unique on the machine.
std::string NewProcessRecordName();

bool ReadProcessRecord(const std::string& name, ProcessRecord* record);
// Writes the record whole; changes under ProcessRecordLock.
bool WriteProcessRecord(const std::string& name, const ProcessRecord& record);
void RemoveProcessRecord(const std::string& name);

// Serialises changes to the records (read, edit, write): the store lock of
// the records' folder.
class ProcessRecordLock {
 public:
  ProcessRecordLock();

 private:
  StoreLock lock_;
};

// Whether a live machine program runs from this host file (compared as
// files, whatever the path).
bool IsImageRunning(const std::string& host_path);

// The priority names the transcript shows ("IDLE", "HIGH", ...).
std::string PriorityName(DWORD priority);

}  // namespace kq
