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
#include "platform/user/resources.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/own_machine_root.h"

namespace {

// Not zero, so the tests compare elapsed time as a difference from this start and not as a bare
// tick count.
constexpr DWORD kClockStart = 5000;

class Splash : public OwnMachineRootTest {
 protected:
  // Call this first in each test: the splash and PicturePixel both draw from the resources
  // registered here, and the elapsed times count from the clock set here.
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

  // A pixel of bitmap 115 as the resource holds it.
  static COLORREF PicturePixel(int x, int y) {
    const kqtest::MemoryCanvas canvas(400, 140, RGB(0, 0, 0));
    // Drawn without blending, this is the full-strength picture that the faded window is measured
    // against.
    EXPECT_TRUE(
        kq::DrawBitmapResource(canvas.dc(), kq::OwnInstance(), kq_setup::kSplashBitmap, 0, 0));
    return canvas.At(x, y);
  }
};

TEST_F(Splash, FadesInToAboutSevenEighthsOverTwoSeconds) {
  Prepare("");
  const HWND window = MakeSplashWindow();
  // Read before the fade starts, since the blends overwrite the window's own colour and the
  // expected value has to start from it.
  const COLORREF face = kqtest::SurfacePixel(window, 200, 70);
  kq_setup::FadeInSplash(kq::OwnInstance(), window, 100);
  // Twenty pauses of the 100 ms passed above.
  EXPECT_EQ(GetTickCount() - kClockStart, 2000u);

  const COLORREF picture = PicturePixel(200, 70);
  const COLORREF shown = kqtest::SurfacePixel(window, 200, 70);
  const auto channel = [](COLORREF colour, int shift) { return int(colour >> shift & 0xFF); };
  for (int shift : {0, 8, 16}) {
    double expected = channel(face, shift);
    // Each blend works on the result of the one before, so the shares multiply. From 0 towards
    // 255, alpha 10 gives 10 and alpha 20 then gives 29. What is left of the face after alpha 90
    // is 245/255 * 235/255 * ... * 165/255, about 0.13, hence the share of 0.87 below.
    for (int alpha = 0; alpha <= 90; alpha += 10) {
      expected = std::round((channel(picture, shift) * alpha + expected * (255 - alpha)) / 255.0);
    }
    EXPECT_NEAR(channel(shown, shift), expected, 1) << "channel at bit " << shift;
    const int span = channel(picture, shift) - channel(face, shift);
    // On a small span, rounding by one level would outweigh the tolerance; at 60 levels it is
    // under 0.02. This also keeps a zero span out of the division.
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
  EXPECT_EQ(kqtest::SurfacePixel(window, 200, 70), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(window);
}

TEST_F(Splash, WindowIsGoneAfterwards) {
  Prepare("");
  kq_setup::ShowSplash(kq::OwnInstance());
  EXPECT_EQ(GetTickCount() - kClockStart, 2000u);
  // A null title matches any top-level Static window, so one left open by another test in the same
  // process would fail this as well.
  EXPECT_EQ(FindWindowA("Static", nullptr), nullptr);
}

}  // namespace
