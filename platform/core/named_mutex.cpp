#include "platform/core/named_mutex.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/mutex_lock_file.h"
#include "platform/text/code_page.h"

namespace {

using kq::MutexLockFile;
using Clock = std::chrono::steady_clock;

// Windows' limit on an object name.
constexpr size_t kMaxNameLength = 260;

// One mutex as this process sees it, shared by all its handles. A thread
// of this process owns it while holding the lock file's ownership (none
// for a mutex without a name).
class MutexState : public std::enable_shared_from_this<MutexState> {
 public:
  explicit MutexState(std::unique_ptr<MutexLockFile> file) : file_(std::move(file)) {}

  DWORD Wait(kq::WaitDeadline deadline);
  // False when the calling thread is not the owner.
  bool Release();
  // The owning thread ends without releasing.
  void Abandon();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id owner_;
  uint64_t recursion_ = 0;
  bool claiming_ = false;   // a thread of this process waits on the lock file
  bool abandoned_ = false;  // without a lock file, the mark of a dead owner
  const std::unique_ptr<MutexLockFile> file_;
};

// The mutexes the thread owns; those still owned when it ends are
// abandoned, as on Windows.
class OwnedMutexes {
 public:
  ~OwnedMutexes() {
    for (const std::shared_ptr<MutexState>& state : owned_) state->Abandon();
  }
  void Add(std::shared_ptr<MutexState> state) { owned_.push_back(std::move(state)); }
  void Remove(const MutexState* state) {
    owned_.erase(std::find_if(owned_.begin(), owned_.end(),
                              [state](const auto& owned) { return owned.get() == state; }));
  }

 private:
  std::vector<std::shared_ptr<MutexState>> owned_;
};

thread_local OwnedMutexes owned_by_this_thread;

DWORD MutexState::Wait(kq::WaitDeadline deadline) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  if (owner_ == me) {
    ++recursion_;
    return WAIT_OBJECT_0;
  }
  const auto is_free = [this] { return owner_ == std::thread::id() && !claiming_; };
  if (!deadline) {
    changed_.wait(lock, is_free);
  } else if (!changed_.wait_until(lock, *deadline, is_free)) {
    return WAIT_TIMEOUT;
  }

  DWORD result = WAIT_OBJECT_0;
  if (file_) {
    claiming_ = true;
    lock.unlock();
    const MutexLockFile::Ownership got = file_->Acquire(deadline);
    lock.lock();
    claiming_ = false;
    changed_.notify_all();
    if (got == MutexLockFile::Ownership::kTimedOut) return WAIT_TIMEOUT;
    if (got == MutexLockFile::Ownership::kFailed) {
      SetLastError(ERROR_ACCESS_DENIED);
      return WAIT_FAILED;
    }
    if (got == MutexLockFile::Ownership::kAbandoned) result = WAIT_ABANDONED;
  } else if (abandoned_) {
    abandoned_ = false;
    result = WAIT_ABANDONED;
  }
  owner_ = me;
  recursion_ = 1;
  owned_by_this_thread.Add(shared_from_this());
  return result;
}

bool MutexState::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ != std::this_thread::get_id()) return false;
  if (--recursion_ > 0) return true;
  if (file_) file_->Release(false);
  owner_ = std::thread::id();
  owned_by_this_thread.Remove(this);
  changed_.notify_all();
  return true;
}

void MutexState::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ != std::this_thread::get_id()) return;
  if (file_) {
    file_->Release(true);
  } else {
    abandoned_ = true;
  }
  owner_ = std::thread::id();
  recursion_ = 0;
  changed_.notify_all();
}

class MutexHandle : public kq::WaitableObject {
 public:
  explicit MutexHandle(std::shared_ptr<MutexState> state) : state(std::move(state)) {}

  DWORD Wait(DWORD milliseconds) override {
    kq::WaitDeadline deadline;
    if (milliseconds != INFINITE) {
      deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    }
    return state->Wait(deadline);
  }

  const std::shared_ptr<MutexState> state;
};

// The named mutexes this process has open, so that every handle of one
// name shares one state.
std::mutex open_names_mutex;
std::map<std::u16string, std::weak_ptr<MutexState>> open_names;

// The process's state for `name`, opened when the process has none yet;
// `*is_new` tells whether no process had the name open.
std::shared_ptr<MutexState> OpenNamed(std::u16string_view name, bool* is_new) {
  std::lock_guard<std::mutex> lock(open_names_mutex);
  std::weak_ptr<MutexState>& slot = open_names[std::u16string(name)];
  if (std::shared_ptr<MutexState> state = slot.lock()) {
    *is_new = false;
    return state;
  }
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<MutexLockFile> file = MutexLockFile::Open(name, is_new, &error);
  if (!file) {
    SetLastError(error);
    return nullptr;
  }
  auto state = std::make_shared<MutexState>(std::move(file));
  slot = state;
  return state;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES /*security*/, BOOL initial_owner, LPCWSTR name) {
  const std::u16string_view wide_name = name ? std::u16string_view(name) : u"";
  if (wide_name.size() > kMaxNameLength) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  bool is_new = true;
  std::shared_ptr<MutexState> state =
      wide_name.empty() ? std::make_shared<MutexState>(nullptr) : OpenNamed(wide_name, &is_new);
  if (!state) return nullptr;
  if (is_new && initial_owner) state->Wait(std::nullopt);
  HANDLE handle = kq::RegisterHandle(std::make_shared<MutexHandle>(std::move(state)));
  SetLastError(is_new ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name) {
  if (!name) return CreateMutexW(security, initial_owner, nullptr);
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::u16string wide(static_cast<size_t>(length), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length) != length) return nullptr;
  return CreateMutexW(security, initial_owner, wide.c_str());
}

BOOL ReleaseMutex(HANDLE handle) {
  const std::shared_ptr<MutexHandle> mutex = kq::LookupHandleOf<MutexHandle>(handle);
  if (!mutex) return FALSE;
  if (!mutex->state->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
