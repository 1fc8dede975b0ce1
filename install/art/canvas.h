// A picture under construction: pixels of colour and coverage, onto which
// shapes are painted with smooth edges. Everything is plain arithmetic in
// a fixed order, so the same drawing gives the same pixels on every run.
#pragma once

#include <functional>
#include <vector>

namespace kq_art {

// Channels 0 to 255, alpha 0 (nothing) to 1 (opaque).
struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

// The colour `share` of the way from `from` to `to`.
Colour Mix(const Colour& from, const Colour& to, double share);
Colour WithAlpha(Colour colour, double alpha);

struct Point {
  double x;
  double y;
};

// An area: the box that holds it and whether a point lies inside.
struct Shape {
  double left, top, right, bottom;
  std::function<bool(double x, double y)> contains;
};

Shape Box(double left, double top, double right, double bottom);
Shape RoundedBox(double left, double top, double right, double bottom, double radius);
Shape Ellipse(double centre_x, double centre_y, double radius_x, double radius_y);
// The points in order around the outline; even-odd filling.
Shape Polygon(std::vector<Point> points);
// A straight stroke of `width` between two points, with round ends.
Shape Stroke(Point from, Point to, double width);

// The colour at a point of a shape.
using Paint = std::function<Colour(double x, double y)>;

Paint Solid(Colour colour);
// `from` at the first point, `to` at the second, changing along the line
// between them and constant across it.
Paint LinearGradient(Point first, Colour from, Point second, Colour to);

class Canvas {
 public:
  Canvas(int width, int height, Colour background);

  int width() const { return width_; }
  int height() const { return height_; }
  const Colour& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Lays `paint` over every pixel the shape touches, weighted by the share
  // of the pixel's 16 sample points that lie inside it.
  void Fill(const Shape& shape, const Paint& paint);

 private:
  void Blend(int x, int y, const Colour& over, double coverage);

  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

}  // namespace kq_art
