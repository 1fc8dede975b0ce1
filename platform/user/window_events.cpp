/*
 * Adds the process id and the last part of the image path, worked out once on the first call, to
 * each event for the transcript.
 */
#include "platform/user/window_events.h"

#include <unistd.h>

#include "platform/files/windows_path.h"
#include "platform/machine/transcript.h"
#include "platform/processes/entry.h"

namespace kq {

void RecordWindowEvent(std::string_view event, const std::vector<std::string>& fields) {
  static const std::string image(FinalPathPart(OwnImagePath()));
  AppendTranscriptEvent(::getpid(), image, event, fields);
}

}  // namespace kq
