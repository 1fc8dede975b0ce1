// FindWindowA over the machine's desktop, and the handles it gives for the
// windows of other processes.
#include <unistd.h>

#include <cstring>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/user/desktop.h"
#include "platform/user/window_events.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

// Another process's top-level window, named by its process and its handle
// there.
class RemoteWindow : public HandleObject {
 public:
  // Holds its own copy of the desktop's entry, taken when FindWindowA found the window. The title
  // and class in it are as they were then, so StillListed must be asked before acting on it.
  explicit RemoteWindow(DesktopWindow window) : window_(std::move(window)) {}
  const DesktopWindow& window() const { return window_; }

 private:
  DesktopWindow window_;
};

}  // namespace

// A null class_name or window_name leaves that part open, so two nulls match the first window
// tried. Otherwise the whole string must be equal, not just a part of it. Used both for this
// process's windows and for those of others.
bool Matches(const std::string& wanted_class, LPCSTR class_name, const std::string& title,
             LPCSTR window_name) {
  return (!class_name || wanted_class == class_name) && (!window_name || title == window_name);
}

namespace {

// The window as the desktop lists it now; nullopt when it is gone.
std::optional<DesktopWindow> StillListed(const DesktopWindow& window) {
  for (const DesktopWindow& listed : DesktopWindows()) {
    // A pid can be given to a new process once the old one has ended, so pid and value alone could
    // name a different window. The start value has to agree as well.
    if (listed.pid == window.pid && listed.start == window.start && listed.value == window.value) {
      return listed;
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsRemoteWindow(HWND handle) {
  const std::shared_ptr<RemoteWindow> remote =
      std::dynamic_pointer_cast<RemoteWindow>(LookupHandle(handle));
  // The cast gives null for a handle of another kind, such as one of this process's own windows,
  // and the answer is then false without a look at the desktop.
  return remote && StillListed(remote->window());
}

bool RequestRemoteForeground(HWND handle) {
  const std::shared_ptr<RemoteWindow> remote =
      std::dynamic_pointer_cast<RemoteWindow>(LookupHandle(handle));
  // The list is read again on each call, so a handle whose window has closed since FindWindowA
  // fails here, before an event is recorded or a request made.
  if (!remote || !StillListed(remote->window())) return false;
  RecordWindowEvent("foreground-request",
                    {std::to_string(remote->window().pid), remote->window().title});
  return RequestForeground(remote->window());
}

}  // namespace kq

HWND FindWindowA(LPCSTR class_name, LPCSTR window_name) {
  // An integer resource name is a small number in pointer form, and comparing it as a string would
  // read from that address. Null also counts as IS_INTRESOURCE, hence the null tests first.
  if ((class_name && IS_INTRESOURCE(class_name)) || (window_name && IS_INTRESOURCE(window_name))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    // This process's windows come first and are returned under their own handles. The list and the
    // map are read under one lock, so at() finds each handle listed.
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    for (HWND handle : kq::TopLevelWindowsLocked()) {
      const kq::Window& window = *kq::AllWindowsLocked().at(handle);
      if (kq::Matches(window.class_name, class_name, window.text, window_name)) return handle;
    }
  }
  for (const kq::DesktopWindow& window : kq::DesktopWindows()) {
    // Windows of this process were already searched above, so their desktop entries are passed
    // over rather than wrapped as remote ones.
    if (window.pid == ::getpid() ||
        !kq::Matches(window.class_name, class_name, window.title, window_name)) {
      continue;
    }
    // Each successful search here registers a new RemoteWindow, even for a window found before.
    return static_cast<HWND>(kq::RegisterHandle(std::make_shared<kq::RemoteWindow>(window)));
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}
