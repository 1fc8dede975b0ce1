#include "install/uninstall/uninstall_main.h"

#include <cstring>
#include <string>
#include <vector>

#include "install/common/error_report.h"
#include "install/common/product_names.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "install/common/system_probe.h"
#include "install/uninstall/progress_dialog.h"
#include "install/uninstall/relaunch.h"
#include "install/uninstall/self_delete.h"
#include "install/uninstall/system_rights.h"
#include "install/uninstall/uninstall_steps.h"
#include "platform/core/named_mutex.h"
#include "platform/core/wait.h"
#include "platform/processes/sleep.h"
#include "platform/processes/threads.h"
#include "platform/shell/special_folders.h"

namespace kq_install {
namespace {

constexpr char kMutexName[] = "KVC_UNINSTALL_MUTEX";
constexpr char kDialogClass[] = "#32770";
constexpr char kConfirmText[] = "Are you sure you want to uninstall Kovra Quillet?";
constexpr char kNoInformationText[] = "Can't find Uninstall information.";
constexpr char kNoRightsText[] =
    "You must have administrator priviledges for uninstalling Kovra Quillet. Uninstall will be "
    "aborted.";
constexpr char kNoRightsCaption[] = "Kovra Quillet Uninstall";
constexpr char kSuccessText[] = "You have successfully removed Kovra Quillet.";
constexpr char kLeftText[] = "Kovra Quillet could not be removed completely. These are left:";
constexpr int kDialogPolls = 20;
constexpr DWORD kDialogPollPause = 1000;

// The single-instance mutex, released and closed when the run ends (or
// earlier, before the temporary copy starts).
class InstanceMutex {
 public:
  InstanceMutex() : handle_(CreateMutexA(nullptr, TRUE, kMutexName)) {
    already_taken_ = handle_ && GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~InstanceMutex() { Release(); }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  bool already_taken() const { return already_taken_; }

  void Release() {
    if (!handle_) return;
    ReleaseMutex(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
  bool already_taken_ = false;
};

void ShowMessage(HWND owner, const char* text, const char* caption) {
  MessageBoxA(owner, text, caption, MB_OK | MB_SETFOREGROUND);
}

void ShowErrorText() { ShowMessage(nullptr, ProgramErrorText(), kMessageCaption); }

void BringFirstInstanceForward() {
  const HWND window = FindWindowA(kDialogClass, "Kovra Quillet Uninstall Wizard");
  if (window) SetForegroundWindow(window);
}

// The progress dialog's thread. Started, it waits until the dialog has
// published itself and its bar, or the polls run out; at the end of the run
// the dialog is ended and the thread waited for, so that the program never
// ends under a live dialog.
class ProgressDialogThread {
 public:
  explicit ProgressDialogThread(HINSTANCE instance)
      : thread_(reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, UninstallProgressThread, instance, 0, nullptr))) {
    for (int poll = 0; thread_ && poll < kDialogPolls; ++poll) {
      Sleep(kDialogPollPause);
      if (g_progress_dialog.load() && g_progress_bar.load()) return;
    }
  }
  ~ProgressDialogThread() { End(); }
  ProgressDialogThread(const ProgressDialogThread&) = delete;
  ProgressDialogThread& operator=(const ProgressDialogThread&) = delete;

  HWND dialog() const { return g_progress_dialog.load(); }
  HWND bar() const { return g_progress_bar.load(); }

  void End() {
    if (!thread_) return;
    if (const HWND shown = dialog()) EndDialog(shown, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  HANDLE thread_;
};

BOOL UserIsAdministrator() {
  BOOL later = 0;
  BOOL administrator = 0;
  BOOL wow64 = 0;
  IsWindows2000OrLater(&later);
  IsAdministrator(&administrator);
  IsWow64(&wow64);
  return administrator;
}

// The install folder: the value up to its last backslash. False when that
// leaves no folder.
bool InstallFolderOf(char* setup_path) {
  char* last = std::strrchr(setup_path, '\\');
  if (!last || last == setup_path) return false;
  *last = '\0';
  return true;
}

// Runs the removal and tells the user how it went: 1 only when nothing of
// the product is left.
int RemoveProduct(ProgressDialogThread& progress, const char* install_folder,
                  const char* created_folder) {
  InstallContext context(kUninstallStepCount);
  CopyCut(context.install_folder, sizeof context.install_folder, install_folder);
  CopyCut(context.created_folder, sizeof context.created_folder, created_folder);
  context.owner = progress.dialog();
  context.progress_bar = progress.bar();
  context.all_users = 1;
  const int result = RunUninstallSteps(context);
  RemoveStartMenuFolder(CSIDL_COMMON_PROGRAMS);
  RemoveStartMenuFolder(CSIDL_PROGRAMS);
  progress.End();
  if (!result) {
    ShowErrorText();
    return result;
  }
  // Success is said only of a removal that left nothing behind: an entry
  // left in the list of programs would name an uninstaller that is gone.
  std::vector<std::string> left = FilesLeft(context);
  for (std::string& key : RegistryKeysLeft()) left.push_back(std::move(key));
  if (left.empty()) {
    ShowMessage(nullptr, kSuccessText, kMessageCaption);
    return result;
  }
  std::string text = kLeftText;
  for (const std::string& item : left) text += "\n" + item;
  ShowMessage(nullptr, text.c_str(), kMessageCaption);
  return 0;
}

}  // namespace

int UninstallMain(HINSTANCE instance) {
  InstanceMutex mutex;
  if (mutex.already_taken()) {
    mutex.Release();
    BringFirstInstanceForward();
    return kUninstallFailed;
  }
  ProgramPaths paths;
  if (!ReadProgramPaths(&paths)) {
    ShowErrorText();
    return kUninstallFailed;
  }
  if (!RunsFromTemporaryFolder(paths)) {
    // The copy must find the mutex free, or it would take itself for a
    // second instance.
    mutex.Release();
    if (StartTemporaryCopy(paths)) return kUninstallRelaunched;
    ShowErrorText();
    return kUninstallFailed;
  }
  if (MessageBoxA(nullptr, kConfirmText, kMessageCaption, MB_YESNO | MB_SETFOREGROUND) != IDYES) {
    SelfDelete();
    return kUninstallDeclined;
  }
  RegisterUninstallResources(instance);
  ProgressDialogThread progress(instance);
  const BOOL administrator = UserIsAdministrator();

  HKEY root = HKEY_CURRENT_USER;
  PathBuffer setup_path;
  ReadRegistryString(root, kProductKey, kSetupPathValue, setup_path, sizeof setup_path, nullptr);
  if (setup_path[0] == '\0') {
    root = HKEY_LOCAL_MACHINE;
    ReadRegistryString(root, kProductKey, kSetupPathValue, setup_path, sizeof setup_path, nullptr);
    if (setup_path[0] != '\0' && !administrator) {
      ShowMessage(progress.dialog(), kNoRightsText, kNoRightsCaption);
      // The copy in the temporary folder is ours to delete, however the
      // run ends.
      progress.End();
      SelfDelete();
      return kUninstallFailed;
    }
  }
  if (!InstallFolderOf(setup_path)) {
    ShowMessage(nullptr, kNoInformationText, kMessageCaption);
    SelfDelete();
    return kUninstallFailed;
  }
  // Written beside the install folder when setup made folders for it.
  PathBuffer created_folder;
  ReadStoredString(root, kProductKey, kCreatedFolderValue, created_folder, sizeof created_folder);
  const int result = RemoveProduct(progress, setup_path, created_folder);
  SelfDelete();
  mutex.Release();
  return result ? kUninstallDone : kUninstallFailed;
}

}  // namespace kq_install
