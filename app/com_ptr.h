// Holds one reference on an interface and releases it when it goes.
#pragma once

#include "platform/com/com.h"

// The Office interfaces (vtable_slots.h) keep IUnknown's slots inside their
// dispatch block; the platform's own interfaces have them at the top.
template <typename Interface>
void ReleaseReference(Interface* object) {
  object->lpVtbl->dispatch.Release(object);
}
inline void ReleaseReference(IUnknown* object) { object->lpVtbl->Release(object); }
inline void ReleaseReference(IDispatch* object) { object->lpVtbl->Release(object); }

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference that the caller holds.
  explicit ComPtr(Interface* object) : object_(object) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // For an out argument: releases what is held and takes what comes back.
  Interface** Receive() {
    Reset();
    return &object_;
  }
  void** ReceiveAny() { return reinterpret_cast<void**>(Receive()); }

  void Reset() {
    if (object_) ReleaseReference(object_);
    object_ = nullptr;
  }

 private:
  Interface* object_ = nullptr;
};
