// The drawings the pictures are made of, each laid out on a square of 100
// units that `Place` puts on the canvas: a printer with its sheets, a
// sheet, round badges with their marks, a warning sign and a browser
// window. They hold no lettering: texts stand in the windows' controls.
#pragma once

#include "install/art/canvas.h"

namespace kq_art {

// The product's colours.
inline constexpr Colour kDeepBlue = {22, 70, 150};
inline constexpr Colour kTeal = {0, 150, 170};
inline constexpr Colour kPaleBlue = {226, 236, 250};
inline constexpr Colour kWhite = {255, 255, 255};
inline constexpr Colour kAmber = {250, 196, 88};

// Where a 100-unit square lies on the canvas: its top left and the pixels
// per unit.
struct Place {
  double x;
  double y;
  double scale;

  Point At(double u, double v) const { return {x + u * scale, y + v * scale}; }
  double Length(double units) const { return units * scale; }
};

// Fills the whole canvas with a gradient from `from` at `first` to `to`
// at `second`.
void FillBackground(Canvas& canvas, Point first, Colour from, Point second, Colour to);
// Faint light circles over a background, for depth.
void ScatterGlows(Canvas& canvas, const Colour& light, double strength);

// A printer with a sheet in its feeder and one coming out.
void DrawPrinter(Canvas& canvas, const Place& place);
// A sheet with a folded corner and bars where lines would be.
void DrawSheet(Canvas& canvas, const Place& place, const Colour& bars);

enum class BadgeMark { kMinus, kArrowDown, kCheck, kPause };
// A round badge with a white ring, centred at (u, v) of the place.
void DrawBadge(Canvas& canvas, const Place& place, double u, double v, double radius,
               const Colour& top, const Colour& bottom, BadgeMark mark);

// An amber triangle with an exclamation mark.
void DrawWarningSign(Canvas& canvas, const Place& place);
// A browser window with its bar, a search field and a magnifier.
void DrawBrowserWindow(Canvas& canvas, const Place& place);

}  // namespace kq_art
