#include "codec/icc_context.h"

#include <lcms2_plugin.h>

#include "base/memory_manager.h"

namespace {

void* IccAlloc(cmsContext, cmsUInt32Number size) { return MemAllocEx(size, 0); }

void IccFree(cmsContext, void* block) { MemFreeEx(block, 0); }

void* IccRealloc(cmsContext, void* block, cmsUInt32Number size) {
  return MemReallocEx(block, size, 0);
}

// The codecs run on one thread, so profiles need no lock. A lock of its own
// would also be the one Little CMS allocation whose failure it does not check.
char g_no_lock;

void* CreateNoLock(cmsContext) { return &g_no_lock; }
void DestroyNoLock(cmsContext, void*) {}
cmsBool LockNoLock(cmsContext, void*) { return TRUE; }
void UnlockNoLock(cmsContext, void*) {}

cmsPluginMutex g_lock_plugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginMutexSig, nullptr},
    CreateNoLock,
    DestroyNoLock,
    LockNoLock,
    UnlockNoLock,
};

cmsPluginMemHandler g_memory_plugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, &g_lock_plugin.base},
    IccAlloc,
    IccFree,
    IccRealloc,
    nullptr,
    nullptr,
    nullptr,
};

class ContextHolder {
 public:
  ContextHolder() = default;
  ~ContextHolder() {
    if (context_) cmsDeleteContext(context_);
  }
  ContextHolder(const ContextHolder&) = delete;
  ContextHolder& operator=(const ContextHolder&) = delete;

  cmsContext Get() {
    if (!context_) context_ = cmsCreateContext(&g_memory_plugin, nullptr);
    return context_;
  }

 private:
  cmsContext context_ = nullptr;
};

}  // namespace

cmsContext IccContext() {
  static ContextHolder holder;
  return holder.Get();
}
