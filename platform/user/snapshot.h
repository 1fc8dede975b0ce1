// Snapshots: PNG pictures of a top-level window with its frame, or of the
// whole screen with every visible window of this process in Z order, for
// people and tests to look at.
#pragma once

#include <string>
#include <string_view>

#include "platform/user/window.h"

namespace kq {

// 1 to 64 letters, digits, "-", "_" or ".".
bool IsValidSnapshotName(std::string_view name);

// Writes FOLDER/NAME.png, replacing a file of that name in one step; the
// path written, or empty with a message in `error`.
std::string SnapWindow(HWND window, const std::string& folder, std::string_view name,
                       std::string* error);
std::string SnapScreen(const std::string& folder, std::string_view name, std::string* error);

// The machine root's "snapshots" folder, made when missing; empty with a
// message when there is none.
std::string MachineSnapshotFolder(std::string* error);

}  // namespace kq
