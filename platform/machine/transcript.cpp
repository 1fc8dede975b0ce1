/*
 * Appends numbered events to a log shared by the machine's processes and reads them back. An
 * append takes the store's lock, adds one to the number in the sibling counter file, writes the
 * line and then stores the new number. ReadTranscript takes no lock: it splits each line by the
 * same blanks and quotes and keeps the events numbered above `after`. Errors come back as false, 0
 * or an empty list, without their message.
 */
#include "platform/machine/transcript.h"

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/text/quoted_text.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr size_t kMaxTranscriptSize = 64 << 20;
constexpr std::string_view kSequenceSuffix = ".sequence";

// The next word of `*line`, which moves past it and its blank.
std::string_view NextWord(std::string_view* line) {
  const size_t blank = line->find(' ');
  const std::string_view word = line->substr(0, blank);
  line->remove_prefix(blank == std::string_view::npos ? line->size() : blank + 1);
  return word;
}

}  // namespace

uint64_t LastTranscriptSequence() {
  std::string path;
  std::string text;
  std::string error;
  if (!MachineStorePath(kTranscriptStore, &path, &error) ||
      !ReadStore(path + std::string(kSequenceSuffix), 32, &text, &error)) {
    return 0;
  }
  // A counter not yet written reads as empty text, which is no number and gives 0, so the first
  // event gets 1.
  return ParseWholeNumber(text, 0, UINT64_MAX).value_or(0);
}

bool AppendTranscriptEvent(pid_t pid, std::string_view image, std::string_view event,
                           const std::vector<std::string>& fields) {
  std::string path;
  std::string error;
  if (!MachineStorePath(kTranscriptStore, &path, &error)) return false;
  // The counter lives beside the transcript, so that appending never
  // reads the whole transcript.
  StoreLock lock(path);
  if (!lock.held(&error)) return false;
  // Read under the lock, since two processes could otherwise take the same number.
  const uint64_t sequence = LastTranscriptSequence() + 1;
  // An image name with a blank is quoted, so that the line still splits.
  const bool quote_image = image.empty() || image.find_first_of(" \"") != std::string_view::npos;
  std::string line =
      std::to_string(sequence) + " " + std::to_string(pid) + " " +
      (quote_image ? QuoteText(WideFromUtf8(image).value_or(u"")) : std::string(image)) + " " +
      std::string(event);
  for (const std::string& field : fields) {
    line += " " + QuoteText(WideFromUtf8(field).value_or(u""));
  }
  line += '\n';
  // The counter moves only after the line is written, so a failed append uses up no number.
  return AppendToFile(path, line, &error) &&
         ReplaceFile(path + std::string(kSequenceSuffix), std::to_string(sequence), &error);
}

std::vector<TranscriptEvent> ReadTranscript(uint64_t after) {
  std::vector<TranscriptEvent> events;
  std::string path;
  std::string text;
  std::string error;
  if (!MachineStorePath(kTranscriptStore, &path, &error) ||
      !ReadStore(path, kMaxTranscriptSize, &text, &error)) {
    return events;
  }
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    TranscriptEvent event;
    const std::optional<uint64_t> sequence = ParseWholeNumber(NextWord(&line), 0, UINT64_MAX);
    // The bound is the largest signed 32-bit value, so the cast to pid_t below keeps the number.
    const std::optional<uint64_t> pid = ParseWholeNumber(NextWord(&line), 0, 0x7FFFFFFF);
    if (!line.empty() && line.front() == '"') {
      std::u16string quoted_image;
      if (!ReadQuotedText(&line, &quoted_image)) continue;
      event.image = Utf8FromWide(quoted_image);
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    } else {
      event.image = std::string(NextWord(&line));
    }
    event.event = std::string(NextWord(&line));
    bool fields_read = true;
    while (!line.empty() && fields_read) {
      std::u16string field;
      fields_read = ReadQuotedText(&line, &field);
      event.fields.push_back(Utf8FromWide(field));
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    // A bad number or field drops the whole line here, including fields already collected.
    if (!sequence || !pid || !fields_read || *sequence <= after) continue;
    event.sequence = *sequence;
    event.pid = static_cast<pid_t>(*pid);
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace kq
