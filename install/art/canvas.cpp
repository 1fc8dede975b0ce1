/*
 * Paints shapes onto a grid of pixels with smooth edges. A shape is a bounding box plus a point
 * test, and a paint is a function from a point to a colour; both capture their parameters by
 * value, so they outlive the call that made them. Canvas::Fill walks the pixels of the box, counts
 * the sample points that pass the test, and hands the paint's colour with that share to Blend.
 * Later fills lie over earlier ones.
 */
#include "install/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace kq_art {
namespace {

constexpr int kSamplesAcross = 4;

// Projects p onto the line and holds t within the segment, so beyond an end the distance is to the
// end point; this is what rounds the ends of a Stroke. Equal ends give t = 0 and so a disc.
double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = dx * dx + dy * dy;
  double t = length_squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

Colour Mix(const Colour& from, const Colour& to, double share) {
  return {from.red + (to.red - from.red) * share, from.green + (to.green - from.green) * share,
          from.blue + (to.blue - from.blue) * share, from.alpha + (to.alpha - from.alpha) * share};
}

Colour WithAlpha(Colour colour, double alpha) {
  colour.alpha = alpha;
  return colour;
}

Shape Box(double left, double top, double right, double bottom) {
  // Left and top are inside, right and bottom are not, so two boxes sharing an edge never both
  // claim a sample.
  return {left, top, right, bottom,
          [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; }};
}

Shape RoundedBox(double left, double top, double right, double bottom, double radius) {
  return {left, top, right, bottom, [=](double x, double y) {
            if (x < left || x >= right || y < top || y >= bottom) return false;
            // Within a corner's square only its quarter circle counts.
            const double cx = std::clamp(x, left + radius, right - radius);
            const double cy = std::clamp(y, top + radius, bottom - radius);
            // (cx, cy) is the nearest point of the box shrunk by the radius. With a box from 0 to
            // 10 and radius 2, (1, 1) is measured from (2, 2): 1 + 1 <= 4, inside; (0.25, 0.25)
            // gives 6.125, outside. The radius must not exceed half of either side, as std::clamp
            // needs ordered bounds.
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
          }};
}

Shape Ellipse(double centre_x, double centre_y, double radius_x, double radius_y) {
  return {centre_x - radius_x, centre_y - radius_y, centre_x + radius_x, centre_y + radius_y,
          [=](double x, double y) {
            const double u = (x - centre_x) / radius_x;
            const double v = (y - centre_y) / radius_y;
            return u * u + v * v <= 1;
          }};
}

Shape Polygon(std::vector<Point> points) {
  // The bounds grow from the first point, so the list must not be empty.
  Shape shape{points[0].x, points[0].y, points[0].x, points[0].y, nullptr};
  for (const Point& p : points) {
    shape.left = std::min(shape.left, p.x);
    shape.top = std::min(shape.top, p.y);
    shape.right = std::max(shape.right, p.x);
    shape.bottom = std::max(shape.bottom, p.y);
  }
  shape.contains = [points = std::move(points)](double x, double y) {
    bool inside = false;
    // j trails i and starts at the last point, which closes the outline.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point& a = points[i];
      const Point& b = points[j];
      // Counts the edges crossed to the right of the point; an odd count is inside. Comparing the
      // two ends' sides first skips horizontal edges, so b.y - a.y is never zero in the division.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
    return inside;
  };
  return shape;
}

Shape Stroke(Point from, Point to, double width) {
  const double half = width / 2;
  return {std::min(from.x, to.x) - half, std::min(from.y, to.y) - half,
          std::max(from.x, to.x) + half, std::max(from.y, to.y) + half, [=](double x, double y) {
            return DistanceToSegment({x, y}, from, to) <= half;
          }};
}

Paint Solid(Colour colour) {
  return [colour](double, double) { return colour; };
}

Paint LinearGradient(Point first, Colour from, Point second, Colour to) {
  const double dx = second.x - first.x;
  const double dy = second.y - first.y;
  // The floor avoids a division by zero: with both points equal, t is 0 and the paint is `from`
  // throughout.
  const double length_squared = std::max(dx * dx + dy * dy, 1e-9);
  return [=](double x, double y) {
    const double t = ((x - first.x) * dx + (y - first.y) * dy) / length_squared;
    return Mix(from, to, std::clamp(t, 0.0, 1.0));
  };
}

Canvas::Canvas(int width, int height, Colour background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, background) {}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
  // The box is rounded outwards and clipped to the canvas, so shapes may hang over its edges.
  // Pixels that it takes in needlessly fail every sample and are skipped.
  const int left = std::max(0, static_cast<int>(std::floor(shape.left)));
  const int top = std::max(0, static_cast<int>(std::floor(shape.top)));
  const int right = std::min(width_, static_cast<int>(std::ceil(shape.right)) + 1);
  const int bottom = std::min(height_, static_cast<int>(std::ceil(shape.bottom)) + 1);
  constexpr double kStep = 1.0 / kSamplesAcross;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamplesAcross; ++sy) {
        for (int sx = 0; sx < kSamplesAcross; ++sx) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way.
          inside += shape.contains(x + (sx + 0.5) * kStep, y + (sy + 0.5) * kStep);
        }
      }
      if (inside == 0) continue;
      // The paint is asked once, at the pixel's centre, even if that lies outside the shape.
      Blend(x, y, paint(x + 0.5, y + 0.5), inside / double(kSamplesAcross * kSamplesAcross));
    }
  }
}

// Source-over blending with colours not premultiplied by alpha, hence the division by the result.
// White at alpha 0.5 and coverage 0.5 over opaque black: a = 0.25, kept = 0.75, each channel
// 63.75, alpha 1.
void Canvas::Blend(int x, int y, const Colour& over, double coverage) {
  Colour& under = pixels_[static_cast<size_t>(y) * width_ + x];
  const double a = over.alpha * coverage;
  const double result = a + under.alpha * (1 - a);
  // Nothing over nothing: leaves the pixel alone and avoids dividing by zero.
  if (result <= 0) return;
  const double kept = under.alpha * (1 - a);
  under = {(over.red * a + under.red * kept) / result,
           (over.green * a + under.green * kept) / result,
           (over.blue * a + under.blue * kept) / result, result};
}

}  // namespace kq_art
