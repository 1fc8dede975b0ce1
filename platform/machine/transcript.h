// The machine's transcript: the root's file "transcript", one line per
// event, appended whole, so that a test or a user can follow what the
// machine's programs did:
//
//   SEQUENCE PID IMAGE EVENT "FIELD" ...
//
// the sequence number counts the machine's events from 1; IMAGE is the
// program file's name (quoted when it holds a blank); the fields are quoted
// as quoted_text.h quotes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

inline constexpr std::string_view kTranscriptStore = "transcript";

// Appends one event; false when the root cannot be written.
bool AppendTranscriptEvent(pid_t pid, std::string_view image, std::string_view event,
                           const std::vector<std::string>& fields);

struct TranscriptEvent {
  uint64_t sequence = 0;
  pid_t pid = 0;
  std::string image;
  std::string event;
  std::vector<std::string> fields;
};

// The events after `after`, in order; lines that do not read as events are
// passed over.
std::vector<TranscriptEvent> ReadTranscript(uint64_t after);

// The sequence number of the last event so far (0 for none).
uint64_t LastTranscriptSequence();

}  // namespace kq
