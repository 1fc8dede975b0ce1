/*
 * Builds each drawing from layers of filled shapes, painted back to front: shadow, outline, body,
 * then details, so the order of the Fill calls decides what hides what. Coordinates are in the
 * 100-unit square, and the Placed helpers turn them into canvas pixels before making the shape.
 * Outlines are mostly a larger shape in the edge colour with a smaller one laid on top. The only
 * state is the canvas itself; drawings called later cover earlier ones.
 */
#include "install/art/motifs.h"

namespace kq_art {
namespace {

// Three values leave alpha at Colour's default of 1, opaque.
constexpr Colour kOutline = {88, 98, 118};
constexpr Colour kSlot = {45, 50, 62};
constexpr Colour kSheetEdge = {160, 168, 182};
constexpr Colour kBars = {150, 185, 230};

Shape PlacedBox(const Place& place, double left, double top, double right, double bottom) {
  const Point a = place.At(left, top);
  const Point b = place.At(right, bottom);
  return Box(a.x, a.y, b.x, b.y);
}

Shape PlacedRoundedBox(const Place& place, double left, double top, double right, double bottom,
                       double radius) {
  const Point a = place.At(left, top);
  const Point b = place.At(right, bottom);
  return RoundedBox(a.x, a.y, b.x, b.y, place.Length(radius));
}

Shape PlacedEllipse(const Place& place, double u, double v, double radius_u, double radius_v) {
  const Point centre = place.At(u, v);
  return Ellipse(centre.x, centre.y, place.Length(radius_u), place.Length(radius_v));
}

// Both points share one x, so the colour changes with height alone; beyond `top` and `bottom` the
// end colours carry on.
Paint Vertical(const Place& place, double top, const Colour& from, double bottom,
               const Colour& to) {
  return LinearGradient(place.At(0, top), from, place.At(0, bottom), to);
}

// A plain sheet of paper with an edge and three bars.
void DrawPaper(Canvas& canvas, const Place& place, double left, double top, double right,
               double bottom) {
  // One unit larger on each side, this shows as the edge once the sheet covers its middle.
  canvas.Fill(PlacedRoundedBox(place, left - 1, top - 1, right + 1, bottom + 1, 1.5),
              Solid(kSheetEdge));
  canvas.Fill(PlacedBox(place, left, top, right, bottom),
              Vertical(place, top, kWhite, bottom, {236, 240, 246}));
  const double width = right - left;
  const double fractions[] = {0.7, 0.8, 0.55};
  for (int line = 0; line < 3; ++line) {
    const double y = top + 7 + line * 7;
    // Stops before a bar would cross the bottom: a sheet 20 units high gets two bars, at 7 and 14
    // below its top, as the third would end at 24.
    if (y + 3 > bottom) break;
    // The bars share the width left after 6-unit margins: a sheet 44 wide has 32, so the first bar
    // is 22.4 long.
    canvas.Fill(PlacedBox(place, left + 6, y, left + 6 + (width - 12) * fractions[line], y + 3),
                Solid(kBars));
  }
}

}  // namespace

void FillBackground(Canvas& canvas, Point first, Colour from, Point second, Colour to) {
  canvas.Fill(Box(0, 0, canvas.width(), canvas.height()), LinearGradient(first, from, second, to));
}

void ScatterGlows(Canvas& canvas, const Colour& light, double strength) {
  const double w = canvas.width();
  const double h = canvas.height();
  const struct {
    double x, y, radius;
  } glows[] = {{0.85, 0.15, 0.55}, {0.15, 0.95, 0.45}, {0.55, 0.55, 0.25}};
  for (const auto& glow : glows) {
    // Measured by the shorter side, so the glows stay circles on any canvas: on 200 by 100 the
    // first has a radius of 55.
    const double radius = glow.radius * (w < h ? w : h);
    canvas.Fill(Ellipse(glow.x * w, glow.y * h, radius, radius), Solid(WithAlpha(light, strength)));
  }
}

// The feeder sheet comes before the body, which hides its lower end from 33 down. The other sheet
// comes last and starts at 62, inside the slot at 58 to 65, so it seems to come out of it.
void DrawPrinter(Canvas& canvas, const Place& place) {
  canvas.Fill(PlacedEllipse(place, 50, 93, 44, 5), Solid({0, 0, 0, 0.18}));
  DrawPaper(canvas, place, 28, 6, 72, 40);
  canvas.Fill(PlacedRoundedBox(place, 7, 33, 93, 77, 10), Solid(kOutline));
  canvas.Fill(PlacedRoundedBox(place, 8, 34, 92, 76, 9),
              Vertical(place, 34, {240, 243, 248}, 76, {152, 162, 182}));
  canvas.Fill(PlacedRoundedBox(place, 14, 38, 86, 45, 3.5), Solid({255, 255, 255, 0.55}));
  canvas.Fill(PlacedEllipse(place, 82, 50, 3, 3), Solid({60, 200, 100}));
  canvas.Fill(PlacedRoundedBox(place, 20, 58, 80, 65, 2), Solid(kSlot));
  DrawPaper(canvas, place, 25, 62, 75, 94);
}

void DrawSheet(Canvas& canvas, const Place& place, const Colour& bars) {
  const Point corner = place.At(78, 6);
  const double fold = place.Length(18);
  canvas.Fill(PlacedEllipse(place, 52, 95, 34, 3), Solid({0, 0, 0, 0.15}));
  const Point a = place.At(20, 4);
  const Point b = place.At(82, 94);
  // a and b are already in pixels, so the 1s are one pixel at any scale, unlike the one-unit edge
  // of DrawPaper.
  canvas.Fill(Polygon({{a.x - 1, a.y - 1},
                       {corner.x - fold + 1, a.y - 1},
                       {b.x + 1, a.y + fold - 1},
                       {b.x + 1, b.y + 1},
                       {a.x - 1, b.y + 1}}),
              Solid(kSheetEdge));
  // The top right corner is cut along the diagonal from (64, 4) to (82, 22).
  canvas.Fill(Polygon({a, {b.x - fold, a.y}, {b.x, a.y + fold}, b, {a.x, b.y}}),
              Vertical(place, 4, kWhite, 94, {232, 238, 246}));
  // The flap shares that diagonal and fills the triangle below and left of it, in a darker shade
  // that reads as folded paper.
  canvas.Fill(Polygon({{b.x - fold, a.y}, {b.x - fold, a.y + fold}, {b.x, a.y + fold}}),
              Solid({205, 214, 228}));
  // Tops run from 30 to 81 in steps of 8.5, so the last bar ends at 85, above the sheet's bottom
  // at 94. The third and sixth are shorter, like the ends of paragraphs.
  for (int line = 0; line < 7; ++line) {
    const double y = 30 + line * 8.5;
    const double end = line % 3 == 2 ? 56 : 72;
    canvas.Fill(PlacedRoundedBox(place, 30, y, end, y + 4, 2), Solid(bars));
  }
}

// Marks are measured in shares of the radius, so they scale with the badge. At radius 20 the
// strokes are 6 wide, and the minus runs 10 to each side of the centre plus 3 for each round end.
void DrawBadge(Canvas& canvas, const Place& place, double u, double v, double radius,
               const Colour& top, const Colour& bottom, BadgeMark mark) {
  canvas.Fill(PlacedEllipse(place, u, v, radius + 3, radius + 3), Solid(kWhite));
  canvas.Fill(PlacedEllipse(place, u, v, radius, radius),
              Vertical(place, v - radius, top, v + radius, bottom));
  const double r = radius;
  const double line = r * 0.3;
  switch (mark) {
    case BadgeMark::kMinus:
      canvas.Fill(Stroke(place.At(u - r * 0.5, v), place.At(u + r * 0.5, v), place.Length(line)),
                  Solid(kWhite));
      break;
    case BadgeMark::kArrowDown:
      // The shaft runs on to 0.1 r below the centre, past the head's base at the centre, so no gap
      // shows between them.
      canvas.Fill(Stroke(place.At(u, v - r * 0.55), place.At(u, v + r * 0.1), place.Length(line)),
                  Solid(kWhite));
      canvas.Fill(
          Polygon({place.At(u - r * 0.5, v), place.At(u + r * 0.5, v), place.At(u, v + r * 0.6)}),
          Solid(kWhite));
      break;
    case BadgeMark::kCheck:
      // Both strokes of the check meet at the same point, where their round ends form a smooth
      // corner.
      canvas.Fill(Stroke(place.At(u - r * 0.45, v), place.At(u - r * 0.1, v + r * 0.38),
                         place.Length(line)),
                  Solid(kWhite));
      canvas.Fill(Stroke(place.At(u - r * 0.1, v + r * 0.38), place.At(u + r * 0.5, v - r * 0.4),
                         place.Length(line)),
                  Solid(kWhite));
      break;
    case BadgeMark::kPause:
      // Bars 0.3 r wide centred 0.25 r to each side leave a gap of 0.2 r: 4 units at radius 20.
      for (double side : {-0.25, 0.25}) {
        canvas.Fill(Stroke(place.At(u + r * side, v - r * 0.42),
                           place.At(u + r * side, v + r * 0.42), place.Length(line)),
                    Solid(kWhite));
      }
      break;
  }
}

void DrawWarningSign(Canvas& canvas, const Place& place) {
  canvas.Fill(Polygon({place.At(50, 3), place.At(98, 92), place.At(2, 92)}), Solid({150, 95, 0}));
  // The smaller triangle leaves the darker one visible as a border.
  canvas.Fill(Polygon({place.At(50, 10), place.At(92.5, 88), place.At(7.5, 88)}),
              Vertical(place, 10, {255, 214, 90}, 88, {242, 160, 20}));
  const Colour ink = {60, 42, 8};
  // With its round ends the stroke reaches from 30 to 68; the dot starts at 70, which keeps the
  // two apart.
  canvas.Fill(Stroke(place.At(50, 35), place.At(50, 63), place.Length(10)), Solid(ink));
  canvas.Fill(PlacedEllipse(place, 50, 76, 6, 6), Solid(ink));
}

void DrawBrowserWindow(Canvas& canvas, const Place& place) {
  canvas.Fill(PlacedEllipse(place, 50, 94, 46, 4), Solid({0, 0, 0, 0.15}));
  canvas.Fill(PlacedRoundedBox(place, 2, 8, 98, 90, 6), Solid(kOutline));
  canvas.Fill(PlacedRoundedBox(place, 3, 9, 97, 89, 5), Solid({248, 250, 253}));
  canvas.Fill(PlacedRoundedBox(place, 3, 9, 97, 26, 5),
              Vertical(place, 9, {90, 150, 225}, 26, kDeepBlue));
  // Squares off the lower corners of the title bar, which would otherwise curve in from 21 and
  // show the window's pale body.
  canvas.Fill(PlacedBox(place, 3, 20, 97, 26), Solid(kDeepBlue));
  const Colour dots[] = {{238, 96, 84}, {246, 190, 60}, {90, 200, 110}};
  for (int i = 0; i < 3; ++i)
    canvas.Fill(PlacedEllipse(place, 11 + i * 7, 17, 2.5, 2.5), Solid(dots[i]));
  // The radius is half the height, here and in the smaller box on top, so the field's ends are
  // half circles.
  canvas.Fill(PlacedRoundedBox(place, 12, 34, 88, 46, 6), Solid(kSheetEdge));
  canvas.Fill(PlacedRoundedBox(place, 13, 35, 87, 45, 5), Solid(kWhite));
  // The handle goes first so that the lens covers its upper end. The white disc then leaves a ring
  // 1.5 units thick.
  canvas.Fill(Stroke(place.At(74, 40), place.At(81, 45), place.Length(3)), Solid(kOutline));
  canvas.Fill(PlacedEllipse(place, 74, 39, 4.5, 4.5), Solid(kOutline));
  canvas.Fill(PlacedEllipse(place, 74, 39, 3, 3), Solid(kWhite));
  for (int line = 0; line < 3; ++line) {
    const double y = 56 + line * 10;
    canvas.Fill(PlacedRoundedBox(place, 14, y, line == 2 ? 58 : 84, y + 4, 2), Solid(kBars));
  }
}

}  // namespace kq_art
