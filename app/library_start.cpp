#include "app/library_start.h"

#include "codec/codec_module_manager.h"
#include "pdf/core/module_manager.h"
#include "platform/core/named_mutex.h"

namespace {

HANDLE com_init_mutex = nullptr;
HANDLE powerpoint_mutex = nullptr;
HANDLE conversion_mutex = nullptr;
CodecModuleManager* codec_module_manager = nullptr;

HANDLE CreateUnownedMutex(LPCWSTR name) { return CreateMutexW(nullptr, FALSE, name); }

void CloseMutex(HANDLE* mutex) {
  if (*mutex) CloseHandle(*mutex);
  *mutex = nullptr;
}

}  // namespace

int StartLibrary() {
  com_init_mutex = CreateUnownedMutex(u"KVBC_COM_INIT");
  if (!com_init_mutex) return 0;
  powerpoint_mutex = CreateUnownedMutex(u"KVBC_PPT_SINGLE");
  if (!powerpoint_mutex) {
    CloseMutex(&com_init_mutex);
    return 0;
  }
  conversion_mutex = CreateUnownedMutex(u"KVBC_SC_MUTEX");
  if (!conversion_mutex) {
    CloseMutex(&powerpoint_mutex);
    CloseMutex(&com_init_mutex);
    return 0;
  }
  // A manager that cannot be allocated stays null; the routes that need it
  // then fail on their own.
  codec_module_manager = CodecModuleManager::Create();
  // The graphics module starts here once the graphics engine is built.
  ModuleManager::Create();
  if (ModuleManager* modules = ModuleManager::Get()) {
    modules->SetCodecModuleManager(codec_module_manager);
  }
  // The resource folder, page module and render module follow with the page
  // model.
  return 1;
}

int StopLibrary() {
  CodecModuleManager::Destroy(codec_module_manager);
  codec_module_manager = nullptr;
  ModuleManager::Destroy();
  CloseMutex(&conversion_mutex);
  CloseMutex(&powerpoint_mutex);
  CloseMutex(&com_init_mutex);
  return 1;
}

HANDLE ConversionMutex() { return conversion_mutex; }

HANDLE PowerPointMutex() { return powerpoint_mutex; }
