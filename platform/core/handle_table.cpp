#include "platform/core/handle_table.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace kq {
namespace {

class HandleTable {
 public:
  // Objects still open when the process exits go one at a time, each outside
  // the lock, so that a destructor closing handles of its own finds the
  // table whole.
  ~HandleTable() {
    for (;;) {
      std::shared_ptr<HandleObject> object;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (objects_.empty()) return;
        object = std::move(objects_.begin()->second);
        objects_.erase(objects_.begin());
      }
    }
  }

  HANDLE Add(std::shared_ptr<HandleObject> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Multiples of four, as on Windows; 64 bits never run out, so a closed
    // handle's value never comes back.
    next_value_ += 4;
    objects_.emplace(next_value_, std::move(object));
    return reinterpret_cast<HANDLE>(next_value_);
  }

  std::shared_ptr<HandleObject> Find(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == objects_.end()) return nullptr;
    return found->second;
  }

  std::shared_ptr<HandleObject> Remove(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == objects_.end()) return nullptr;
    std::shared_ptr<HandleObject> object = std::move(found->second);
    objects_.erase(found);
    return object;
  }

 private:
  std::mutex mutex_;
  uintptr_t next_value_ = 0;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects_;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Table().Add(std::move(object));
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object = Table().Find(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace kq

BOOL CloseHandle(HANDLE handle) {
  // The object is released here, outside the table's lock, since its
  // destructor may close handles of its own.
  std::shared_ptr<kq::HandleObject> object = kq::Table().Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
