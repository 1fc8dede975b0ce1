#include "install/setup/setup_main.h"

#include "install/setup/page_sequence.h"
#include "install/setup/page_templates.h"
#include "install/setup/splash.h"
#include "install/setup/system_check.h"
#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/core/named_mutex.h"

namespace kq_setup {
namespace {

constexpr char kMutexName[] = "KVC_SETUP_MUTEX";

// The single-instance mutex, released and closed when setup ends.
class InstanceMutex {
 public:
  InstanceMutex() : handle_(CreateMutexA(nullptr, TRUE, kMutexName)) {
    already_taken_ = handle_ && GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~InstanceMutex() {
    if (!handle_) return;
    ReleaseMutex(handle_);
    CloseHandle(handle_);
  }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  bool already_taken() const { return already_taken_; }

 private:
  HANDLE handle_;
  bool already_taken_ = false;
};

void BringFirstWizardForward() {
  if (const HWND wizard = FindWindowA("#32770", kWizardTitle)) SetForegroundWindow(wizard);
}

}  // namespace

int SetupMain(HINSTANCE instance) {
  InstanceMutex mutex;
  if (mutex.already_taken()) {
    BringFirstWizardForward();
    return 0;
  }
  if (!CheckSystem() || !GetDefaultInstallFolder(instance)) return 0;
  ShowSplash(instance);
  RunPageSequence(instance);
  return 0;
}

}  // namespace kq_setup
