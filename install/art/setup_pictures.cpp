// Setup's pictures: the splash, the side image of the first and last
// pages, their title images, the banner of the other pages, the partner's
// browser window, the program's icon and the warning icon.
#include "install/art/motifs.h"
#include "install/art/picture_sets.h"

namespace kq_art {
namespace {

// Side of both icons in pixels; divided by 100 it gives the scale that fits a motif of 100 units
// to the canvas.
constexpr int kIconSize = 32;
// Alpha 0, so pixels that no motif covers stay transparent in the encoded icon.
constexpr Colour kClear = {0, 0, 0, 0};

Canvas SetupIcon() {
  Canvas canvas(kIconSize, kIconSize, kClear);
  const Place place{0, 0, kIconSize / 100.0};
  DrawPrinter(canvas, place);
  // Position and size are in the printer's units, not pixels: at scale 0.32, 72 lands near pixel
  // 23 and 22 becomes about 7 pixels.
  DrawBadge(canvas, place, 72, 72, 22, {90, 200, 120}, {20, 140, 70}, BadgeMark::kArrowDown);
  return canvas;
}

Canvas WarningIcon() {
  Canvas canvas(kIconSize, kIconSize, kClear);
  DrawWarningSign(canvas, {0, 0, kIconSize / 100.0});
  return canvas;
}

// Deep blue turning to teal, with faint light circles.
Canvas BlueGround(int width, int height, Point from, Point to) {
  Canvas canvas(width, height, kWhite);
  FillBackground(canvas, from, kDeepBlue, to, kTeal);
  ScatterGlows(canvas, kWhite, 0.07);
  return canvas;
}

Canvas Splash() {
  Canvas canvas = BlueGround(400, 140, {0, 0}, {400, 140});
  canvas.Fill(Box(0, 126, 400, 130), Solid(kAmber));
  for (int sheet = 0; sheet < 3; ++sheet) {
    // The sheets step right by 52 and down by 6: (215, 22), (267, 28), (319, 34). Later ones are
    // painted over earlier ones.
    DrawSheet(canvas, {215.0 + sheet * 52, 22.0 + sheet * 6, 0.9}, {150, 185, 230});
  }
  DrawPrinter(canvas, {40, 8, 1.12});
  return canvas;
}

Canvas SideImage() {
  Canvas canvas = BlueGround(164, 280, {0, 0}, {60, 280});
  canvas.Fill(Box(158, 0, 164, 280), Solid(WithAlpha(kAmber, 0.9)));
  DrawSheet(canvas, {58, 52, 0.8}, {150, 185, 230});
  DrawSheet(canvas, {24, 66, 0.8}, {150, 185, 230});
  DrawPrinter(canvas, {20, 150, 1.15});
  return canvas;
}

// A pale band that fades to white at its foot, a motif on the right.
Canvas PaleBand(int width, int height) {
  Canvas canvas(width, height, kWhite);
  FillBackground(canvas, {0, 0}, kPaleBlue, {0, static_cast<double>(height)}, kWhite);
  // Painted after the background, which would otherwise cover these top three rows.
  canvas.Fill(Box(0, 0, width, 3), Solid(kDeepBlue));
  return canvas;
}

// The success and interrupted titles differ only in badge colours and mark. The badge shares the
// printer's place, so moving or scaling the printer carries it along.
Canvas TitleImage(const Colour& top, const Colour& bottom, BadgeMark mark) {
  Canvas canvas = PaleBand(332, 70);
  const Place printer{262, 6, 0.6};
  DrawPrinter(canvas, printer);
  DrawBadge(canvas, printer, 78, 74, 20, top, bottom, mark);
  return canvas;
}

Canvas WelcomeTitle() {
  Canvas canvas = PaleBand(332, 70);
  DrawSheet(canvas, {214, 8, 0.58}, {150, 185, 230});
  // The same place as in TitleImage, so the printer does not shift between the three title images.
  DrawPrinter(canvas, {262, 6, 0.6});
  return canvas;
}

Canvas InterruptedTitle() { return TitleImage({255, 200, 90}, {225, 140, 10}, BadgeMark::kPause); }

Canvas SuccessTitle() { return TitleImage({90, 200, 120}, {20, 140, 70}, BadgeMark::kCheck); }

Canvas Banner() {
  Canvas canvas(500, 58, kWhite);
  FillBackground(canvas, {0, 0}, kWhite, {500, 0}, kPaleBlue);
  canvas.Fill(Box(0, 56, 500, 58), Solid(kDeepBlue));
  canvas.Fill(Ellipse(470, 30, 70, 70), Solid(WithAlpha(kTeal, 0.12)));
  DrawSheet(canvas, {408, 6, 0.44}, {150, 185, 230});
  DrawPrinter(canvas, {440, 4, 0.5});
  return canvas;
}

Canvas PartnerImage() {
  Canvas canvas(104, 78, kWhite);
  // Scale 0.78 turns 100 units into 78 pixels, the full height, and leaves equal margins: 13 + 78
  // + 13 = 104.
  DrawBrowserWindow(canvas, {13, 0, 0.78});
  return canvas;
}

}  // namespace

// The functions are stored, not called: drawing waits until WriteSetSources runs the entry. The
// two pictures on a clear ground need kIcon, the form that is encoded with alpha.
std::vector<PictureSpec> SetupPictures() {
  return {
      {"kSetupIconPicture", PictureSpec::kIcon, SetupIcon},
      {"kWarningIconPicture", PictureSpec::kIcon, WarningIcon},
      {"kSplashPicture", PictureSpec::kBitmap, Splash},
      {"kSidePicture", PictureSpec::kBitmap, SideImage},
      {"kWelcomeTitlePicture", PictureSpec::kBitmap, WelcomeTitle},
      {"kInterruptedTitlePicture", PictureSpec::kBitmap, InterruptedTitle},
      {"kSuccessTitlePicture", PictureSpec::kBitmap, SuccessTitle},
      {"kBannerPicture", PictureSpec::kBitmap, Banner},
      {"kPartnerPicture", PictureSpec::kBitmap, PartnerImage},
  };
}

}  // namespace kq_art
