// The machine root: the folder that stands in for this machine's system
// state. It holds the settings file and, beside it, what later parts keep
// there (registry hives, spooler, mutex lock files, mapped folders).
#pragma once

#include <string>
#include <string_view>

namespace kq {

inline constexpr char kMachineRootVariable[] = "KQ_MACHINE_ROOT";
inline constexpr std::string_view kSettingsFileName = "settings";

// $KQ_MACHINE_ROOT when set, else ~/.local/share/kovra-quillet/machine; the
// result is absolute. False with a message when neither variable helps.
bool LocateMachineRoot(std::string* root, std::string* error);

// Creates the root folder and a settings file with the defaults where they
// are missing. False with a message that names the root when it is no
// usable folder.
bool PrepareMachineRoot(const std::string& root, std::string* error);

// The path of one entry of the root folder, such as the settings file.
std::string MachineRootEntry(const std::string& root, std::string_view name);

}  // namespace kq
