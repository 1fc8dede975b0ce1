#include "install/setup/system_check.h"

#include <cstring>

#include "install/common/registry_routines.h"
#include "install/setup/setup_state.h"
#include "platform/core/windows_version.h"
#include "platform/modules/module_file_name.h"
#include "platform/modules/module_table.h"
#include "platform/processes/create_process.h"

namespace kq_setup {
namespace {

constexpr char kNoVersion[] =
    "Can't get the correct operating system information. \nSetup will end.";
constexpr char kTooOld[] =
    "Kovra Quillet can't support operating systems before Windows 2000. \nSetup will end. ";
constexpr char kNoKernel32[] = "Can't get the special information(kernel32) \nSetup will end.";
constexpr char kNoProcess[] = "Can't get the special information(CurrentProcess) \nSetup will end.";
constexpr char kNot64Bit[] =
    "Kovra Quillet of this version is for 64-bit operating systems.\nPlease download the 32-bit "
    "version. This Setup will end.";
constexpr char kNotAdministrator[] =
    "You must have administrator privileges for running the Setup program. \nSetup will end.";

constexpr char kInstallSuffix[] = "\\Kovra Software\\Quillet";
constexpr char kDefaultProgramFiles[] = "C:\\Program Files";

int Refuse(const char* message) {
  ShowSetupMessage(nullptr, message);
  return 0;
}

bool ReadWindowsVersion(OSVERSIONINFOEXA* version) {
  *version = OSVERSIONINFOEXA{};
  version->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(version))) return true;
  version->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(version));
}

// Null when the WOW64 test passes, else the message that ends setup.
const char* Check64BitWindows() {
  using IsWow64ProcessCall = BOOL (*)(HANDLE, BOOL*);
  HMODULE kernel32 = LoadLibraryA("kernel32.dll");
  if (!kernel32) return kNoKernel32;
  const auto is_wow64_process =
      kq::ExportAs<IsWow64ProcessCall>(GetProcAddress(kernel32, "IsWow64Process"));
  const char* refusal = nullptr;
  if (is_wow64_process) {
    HANDLE process = GetCurrentProcess();
    BOOL wow64 = 0;
    if (!process) {
      refusal = kNoProcess;
    } else if (is_wow64_process(process, &wow64) && !wow64) {
      refusal = kNot64Bit;
    }
  }
  FreeLibrary(kernel32);
  return refusal;
}

}  // namespace

int CheckSystem() {
  OSVERSIONINFOEXA version;
  if (!ReadWindowsVersion(&version)) return Refuse(kNoVersion);
  if (version.dwMajorVersion < 5) return Refuse(kTooOld);
  if (const char* refusal = Check64BitWindows()) return Refuse(refusal);
  HKEY software = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &software, nullptr) != ERROR_SUCCESS) {
    return Refuse(kNotAdministrator);
  }
  RegCloseKey(software);
  return 1;
}

int GetDefaultInstallFolder(HINSTANCE /*instance*/) {
  SetupState& state = TheSetupState();
  char program_files[kq_install::kPathCapacity];
  kq_install::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                 "ProgramFilesDir", program_files, sizeof program_files,
                                 kDefaultProgramFiles);
  if (!kq_install::FormatBounded(state.install_folder, sizeof state.install_folder, "%s%s",
                                 program_files, kInstallSuffix)) {
    kq_install::FormatBounded(state.install_folder, sizeof state.install_folder, "%s%s",
                              kDefaultProgramFiles, kInstallSuffix);
  }
  char program[kq_install::kPathCapacity];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  char* last_backslash =
      length > 0 && length < sizeof program ? std::strrchr(program, '\\') : nullptr;
  if (!last_backslash) {
    if (length > 0 && length < sizeof program) SetLastError(ERROR_BAD_PATHNAME);
    kq_install::ReportError("GetModuleFileName", 0);
    ShowSetupMessage(nullptr, nullptr);
    return 0;
  }
  *last_backslash = '\0';
  std::strcpy(state.source_folder, program);
  return 1;
}

}  // namespace kq_setup
