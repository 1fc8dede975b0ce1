/*
 * Creates the process-wide graphics object and hands it out through Get. Create stores the object
 * first and then adds the font manager and the platform record with its GDI+ binding.
 */
#include "graphics/graphics_module.h"

#include "graphics/font_manager.h"
#include "platform/core/windows_version.h"

namespace {

GraphicsModule* g_module = nullptr;

GraphicsPlatform* CreatePlatform() {
  auto* platform = new GraphicsPlatform;
  if (!platform) return nullptr;
  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the size is filled in beforehand.
  version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (GetVersionExA(&version)) platform->windows_2000_or_later = version.dwMajorVersion >= 5;
  GdiplusBinding::Bind(&platform->gdiplus);
  return platform;
}

}  // namespace

GraphicsModule::GraphicsModule() { InitializeCriticalSection(&lock_); }

void GraphicsModule::Create() {
  if (g_module) return;
  g_module = new GraphicsModule;
  if (!g_module) return;
  // Without a manager (a failed allocation) font requests give no face.
  g_module->font_manager_ = new FontManager;
  // If this is null, LoadBitmapFile works with an unbound GDI+ and uses the Windows loader.
  g_module->platform_ = CreatePlatform();
}

GraphicsModule* GraphicsModule::Get() { return g_module; }
