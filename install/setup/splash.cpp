#include "install/setup/splash.h"

#include "install/setup/page_ids.h"
#include "install/setup/page_window.h"
#include "platform/core/show_window.h"
#include "platform/gdi/drawing.h"
#include "platform/modules/module_table.h"
#include "platform/processes/sleep.h"

namespace kq_setup {
namespace {

constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 140;
constexpr DWORD kSplashPause = 100;
constexpr int kFadeSteps = 10;
constexpr BYTE kAlphaStep = 10;

using AlphaBlendProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

}  // namespace

void ShowSplash(HINSTANCE instance) {
  const HWND window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, kSplashWidth, kSplashHeight,
                                      nullptr, nullptr, instance, nullptr);
  if (!window) return;
  CenterWindowOnScreen(window);
  ShowWindow(window, SW_SHOW);
  FadeInSplash(instance, window, kSplashPause);
  DestroyWindow(window);
}

void FadeInSplash(HINSTANCE instance, HWND window, DWORD pause) {
  const HDC window_dc = GetDC(window);
  const HDC picture_dc = CreateCompatibleDC(window_dc);
  const HBITMAP picture = LoadBitmapA(instance, MAKEINTRESOURCEA(kSplashBitmap));
  const HGDIOBJ old_bitmap = picture ? SelectObject(picture_dc, picture) : nullptr;
  BITMAP size = {};
  if (picture) GetObjectA(picture, sizeof size, &size);

  const HMODULE msimg32 = LoadLibraryA("Msimg32.dll");
  const auto alpha_blend = kq::ExportAs<AlphaBlendProc>(
      msimg32 ? GetProcAddress(msimg32, "AlphaBlend") : nullptr);
  if (alpha_blend && picture) {
    for (int step = 0; step < kFadeSteps; ++step) {
      const BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(step * kAlphaStep), 0};
      alpha_blend(window_dc, 0, 0, size.bmWidth, size.bmHeight, picture_dc, 0, 0, size.bmWidth,
                  size.bmHeight, blend);
      Sleep(pause);
    }
    Sleep(pause * kFadeSteps);
  }

  if (msimg32) FreeLibrary(msimg32);
  if (picture) {
    SelectObject(picture_dc, old_bitmap);
    DeleteObject(picture);
  }
  DeleteDC(picture_dc);
  ReleaseDC(window, window_dc);
}

}  // namespace kq_setup
