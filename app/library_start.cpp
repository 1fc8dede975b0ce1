#include "app/library_start.h"

#include "codec/codec_module_manager.h"
#include "graphics/graphics_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/resource_path.h"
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
  // The graphics module outlives every stop: it is made once per process.
  GraphicsModule::Create();
  if (GraphicsModule* graphics = GraphicsModule::Get()) {
    graphics->SetCodecModuleManager(codec_module_manager);
  }
  ModuleManager::Create();
  if (ModuleManager* modules = ModuleManager::Get()) {
    modules->SetCodecModuleManager(codec_module_manager);
    // Data files such as "kvdfcjk.bin" are looked for beside the program.
    modules->SetResourcePath(ByteStringView(), ProgramFolder());
    modules->InitPageModule();
    modules->InitRenderModule();
  }
  return 1;
}

int StopLibrary() {
  CodecModuleManager::Destroy(codec_module_manager);
  codec_module_manager = nullptr;
  // The graphics module keeps no dangling pointer to the destroyed manager.
  if (GraphicsModule* graphics = GraphicsModule::Get()) graphics->SetCodecModuleManager(nullptr);
  ModuleManager::Destroy();
  CloseMutex(&conversion_mutex);
  CloseMutex(&powerpoint_mutex);
  CloseMutex(&com_init_mutex);
  return 1;
}

HANDLE ConversionMutex() { return conversion_mutex; }

HANDLE PowerPointMutex() { return powerpoint_mutex; }
