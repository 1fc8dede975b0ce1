// What kq-machine's commands share about the machine's drives.
#pragma once

#include <string>

namespace kq_machine {

// Creates a Windows folder level by level through CreateDirectoryA, so
// each new level gets its alias; false with a message.
bool MakeWindowsFolder(const std::string& path, std::string* error);

// The platform's last error as a message: "PATH: error N".
std::string WindowsFailure(const std::string& what, const std::string& path);

// Fills in what `init` finds missing: drive folders, the command shell,
// "C:\Program Files" (first, so that it gets "PROGRA~1"), the temporary
// folder, the printer driver directories, the Start menu's programs
// folders and the registry's ProgramFilesDir. Nothing that exists is
// replaced.
bool SeedMachine(std::string* error);

}  // namespace kq_machine
