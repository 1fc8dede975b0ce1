// The splash window on a driven clock: bitmap 115 fades in over ten
// blends and twenty pauses; without AlphaBlend nothing is drawn and no
// time passes; the window is gone afterwards.
#include "install/setup/splash.h"

#include <gtest/gtest.h>

#include <cmath>

#include "install/setup/page_ids.h"
#include "install/setup/setup_resources.h"
#include "platform/core/show_window.h"
#include "platform/core/tick_count.h"
#include "platform/gdi/drawing.h"
#include "platform/processes/entry.h"
#include "platform/user/device_context.h"
#include "platform/user/window_object.h"
#include "tests/support/own_machine_root.h"

namespace {

constexpr DWORD kClockStart = 5000;

class Splash : public OwnMachineRootTest {
 protected:
  void Prepare(const std::string& settings) {
    WriteSettings("sleep-scale = 0\n" + settings);
    kq_setup::RegisterSetupResources(kq::OwnInstance());
    kq::DriveTickCount(kClockStart, 0);
  }

  static HWND MakeSplashWindow() {
    const HWND window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 400, 140, nullptr, nullptr,
                                        kq::OwnInstance(), nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
  }

  static COLORREF SurfacePixel(HWND handle, int x, int y) {
    const std::shared_ptr<kq::Window> window = kq::FindWindowObject(handle);
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    const uint32_t pixel = kq::SurfaceLocked(*window).at(size_t(y) * window->width() + x);
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
  }

  // A pixel of bitmap 115 as the resource holds it.
  static COLORREF PicturePixel(int x, int y) {
    const HBITMAP bitmap =
        LoadBitmapA(kq::OwnInstance(), MAKEINTRESOURCEA(kq_setup::kSplashBitmap));
    const HDC dc = CreateCompatibleDC(nullptr);
    std::vector<uint8_t> rows(400 * 3 * 140);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -140, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 140, rows.data(), &info, DIB_RGB_COLORS), 140);
    DeleteDC(dc);
    DeleteObject(bitmap);
    const uint8_t* pixel = &rows[(size_t(y) * 400 + x) * 3];
    return RGB(pixel[2], pixel[1], pixel[0]);
  }
};

TEST_F(Splash, FadesInToAboutSevenEighthsOverTwoSeconds) {
  Prepare("");
  const HWND window = MakeSplashWindow();
  const COLORREF face = SurfacePixel(window, 200, 70);
  kq_setup::FadeInSplash(kq::OwnInstance(), window, 100);
  EXPECT_EQ(GetTickCount() - kClockStart, 2000u);

  const COLORREF picture = PicturePixel(200, 70);
  const COLORREF shown = SurfacePixel(window, 200, 70);
  const auto channel = [](COLORREF colour, int shift) { return int(colour >> shift & 0xFF); };
  for (int shift : {0, 8, 16}) {
    double expected = channel(face, shift);
    for (int alpha = 0; alpha <= 90; alpha += 10) {
      expected = std::round((channel(picture, shift) * alpha + expected * (255 - alpha)) / 255.0);
    }
    EXPECT_NEAR(channel(shown, shift), expected, 1) << "channel at bit " << shift;
    const int span = channel(picture, shift) - channel(face, shift);
    if (std::abs(span) > 60) {
      const double share = (channel(shown, shift) - channel(face, shift)) / double(span);
      EXPECT_NEAR(share, 0.87, 0.03) << "channel at bit " << shift;
    }
  }
  DestroyWindow(window);
}

TEST_F(Splash, WithoutAlphaBlendDrawsNothingAndDoesNotWait) {
  Prepare("hidden-modules = Msimg32.dll!AlphaBlend\n");
  const HWND window = MakeSplashWindow();
  kq_setup::FadeInSplash(kq::OwnInstance(), window, 100);
  EXPECT_EQ(GetTickCount() - kClockStart, 0u);
  EXPECT_EQ(SurfacePixel(window, 200, 70), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(window);
}

TEST_F(Splash, WindowIsGoneAfterwards) {
  Prepare("");
  kq_setup::ShowSplash(kq::OwnInstance());
  EXPECT_EQ(GetTickCount() - kClockStart, 2000u);
  EXPECT_EQ(FindWindowA("Static", nullptr), nullptr);
}

}  // namespace
