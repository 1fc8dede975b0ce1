// What the windows of this process add to the machine's transcript: windows
// shown and ended, message boxes, the user's steps, controls' text and
// progress, foreground requests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq {

void RecordWindowEvent(std::string_view event, const std::vector<std::string>& fields);

}  // namespace kq
