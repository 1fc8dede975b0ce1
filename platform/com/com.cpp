/*
 * Runs COM initialisation and object creation inside the process. CoInitialize keeps a count per
 * thread, which CoCreateInstance requires to be above zero before it looks for a factory, first
 * among the registrations and then among the built-in ones. The registrations are shared by all
 * threads behind a mutex, and each holds a reference on its factory until its cookie is revoked.
 */
#include "platform/com/com.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/com/shell_link.h"

namespace {

thread_local unsigned initialisation_count = 0;
std::atomic<HRESULT> forced_failure{S_OK};

struct ClassRegistration {
  DWORD cookie;
  CLSID clsid;
  IClassFactory* factory;
};

class ClassFactoryTable {
 public:
  DWORD Add(REFCLSID clsid, IClassFactory* factory) {
    factory->lpVtbl->AddRef(factory);
    std::lock_guard<std::mutex> lock(mutex_);
    // Incremented before use, so the first cookie is 1 and 0 can stand for no registration.
    const DWORD cookie = ++last_cookie_;
    registrations_.push_back({cookie, clsid, factory});
    return cookie;
  }

  // The factory's reference is released outside the lock, since releasing
  // may run a test's code.
  IClassFactory* Remove(DWORD cookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
      if (it->cookie == cookie) {
        IClassFactory* factory = it->factory;
        registrations_.erase(it);
        return factory;
      }
    }
    return nullptr;
  }

  // The latest factory of the class, with a reference for the caller.
  IClassFactory* Find(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searching from the back lets the newest registration win; once it is removed, the earlier
    // one is found again.
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
      if (it->clsid == clsid) {
        // Taken while the lock is held; otherwise another thread could remove the registration and
        // release the last reference before the caller has its own.
        it->factory->lpVtbl->AddRef(it->factory);
        return it->factory;
      }
    }
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::vector<ClassRegistration> registrations_;
  DWORD last_cookie_ = 0;
};

ClassFactoryTable& Factories() {
  static ClassFactoryTable table;
  return table;
}

}  // namespace

HRESULT CoInitialize(void*) {
  const HRESULT failure = forced_failure.load(std::memory_order_relaxed);
  if (FAILED(failure)) return failure;
  return initialisation_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initialisation_count > 0) --initialisation_count;
}

HRESULT OleInitialize(void* reserved) { return CoInitialize(reserved); }

void OleUninitialize() { CoUninitialize(); }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Any one bit of CLSCTX_ALL (0x17) is enough; a context of 0x8 alone is refused.
  if ((context & CLSCTX_ALL) == 0) return E_INVALIDARG;
  if (initialisation_count == 0) return CO_E_NOTINITIALIZED;
  // A registration hides the built-in factory of its class.
  IClassFactory* factory = Factories().Find(clsid);
  const bool registered = factory != nullptr;
  if (!registered) factory = kq::BuiltInClassFactory(clsid);
  if (!factory) return REGDB_E_CLASSNOTREG;
  const HRESULT created = factory->lpVtbl->CreateInstance(factory, outer, iid, object);
  // Balances the reference Find added. A built-in factory did not come from Find, so it is not
  // released here.
  if (registered) factory->lpVtbl->Release(factory);
  if (FAILED(created)) *object = nullptr;
  return created;
}

HRESULT OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  // An object without the interface has nothing to run, which counts as success.
  if (FAILED(object->lpVtbl->QueryInterface(object, IID_IRunnableObject,
                                            reinterpret_cast<void**>(&runnable))) ||
      !runnable) {
    return S_OK;
  }
  const HRESULT ran = runnable->lpVtbl->Run(runnable, nullptr);
  runnable->lpVtbl->Release(runnable);
  return ran;
}

namespace kq {

void FailCoInitialize(HRESULT failure) { forced_failure.store(failure, std::memory_order_relaxed); }

DWORD RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) {
  return factory ? Factories().Add(clsid, factory) : 0;
}

void RevokeClassFactory(DWORD cookie) {
  // Remove has already unlocked the table, so code run by this Release may register or revoke
  // factories without deadlock.
  if (IClassFactory* factory = Factories().Remove(cookie)) factory->lpVtbl->Release(factory);
}

}  // namespace kq
