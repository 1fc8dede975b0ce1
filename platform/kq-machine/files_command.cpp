// kq-machine put and path: files into the machine's drives, and the forms
// of a Windows path.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"
#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/machine_files.h"
#include "platform/kq-machine/refusal.h"

namespace kq_machine {
namespace {

std::string CurrentHostFolder() {
  char folder[PATH_MAX];
  // If getcwd fails, for instance because the path does not fit the buffer, "." keeps the name
  // relative: "a.txt" becomes "./a.txt".
  return ::getcwd(folder, sizeof folder) ? folder : ".";
}

}  // namespace

int RunPut(const std::vector<std::string>& operands) {
  if (operands.size() < 2) return UsageError("'put' takes WINFOLDER FILE...");
  std::string error;
  if (!CheckMachineStores(&error) || !MakeWindowsFolder(operands[0], &error)) return Refuse(error);
  std::string folder = operands[0];
  // Either separator at the end is accepted, so "C:\Temp" becomes "C:\Temp\" while "C:/Temp/"
  // stays as it is.
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  for (size_t i = 1; i < operands.size(); ++i) {
    // A host file; a relative path is the host's, from the working folder.
    std::string file = operands[i];
    if (file.empty()) return UsageError("'put' takes host files");
    if (file.front() != '/') file = CurrentHostFolder() + "/" + file;
    // The host's folders are dropped: "/src/sub/a.txt" goes to "C:\Temp\a.txt". FALSE lets the
    // copy replace an existing file, so of two operands with the same last part the later one
    // remains.
    const std::string target = folder + std::string(kq::FinalPathPart(file));
    if (!CopyFileA(file.c_str(), target.c_str(), FALSE)) {
      // Files copied before the failing one stay in the folder.
      return Refuse(WindowsFailure("cannot copy " + file + " to", target));
    }
  }
  return kSuccess;
}

int RunPath(const std::vector<std::string>& operands) {
  if (operands.size() != 1) return UsageError("'path' takes WINPATH");
  std::string error;
  if (!CheckMachineStores(&error)) return Refuse(error);
  kq::MappedPath mapped;
  char short_form[MAX_PATH];
  char long_form[MAX_PATH];
  // Both calls return 0 on failure and the size they need when the buffer is too small. In neither
  // case does the buffer hold a path to print, so a length of MAX_PATH or more counts as a failure
  // too.
  const auto fits = [](DWORD length) { return length > 0 && length < MAX_PATH; };
  if (!kq::MapExistingWindowsPath(operands[0], &mapped) ||
      !fits(GetShortPathNameA(operands[0].c_str(), short_form, MAX_PATH)) ||
      !fits(GetLongPathNameA(operands[0].c_str(), long_form, MAX_PATH))) {
    return Refuse(WindowsFailure("cannot find", operands[0]));
  }
  std::printf("%s\n%s\n%s\n", mapped.host.c_str(), short_form, long_form);
  return kSuccess;
}

}  // namespace kq_machine
