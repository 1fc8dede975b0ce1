// The box of a stroked path: every end gets the corners of a projecting
// square cap and every corner the full miter point, the widest of the caps
// and joins, so the box holds the stroke whatever its cap and join.
#include <cmath>

#include "graphics/point_path.h"

namespace {

// A segment this close to vertical is taken as vertical.
constexpr float kVerticalSlack = 0.05f;

struct Point {
  double x, y;
};

Point At(const PathPoint& point) { return {point.x, point.y}; }

void Add(FloatRect& box, double x, double y) {
  box.UpdateRect(static_cast<float>(x), static_cast<float>(y));
}

// The far corners of a projecting square cap at `c` on a segment from `p`.
void AddCap(FloatRect& box, Point p, Point c, double half_width) {
  double dx = c.x - p.x, dy = c.y - p.y;
  if (dx != 0 && dy != 0) {
    double length = std::sqrt(dx * dx + dy * dy);
    double u = dx * half_width / length, v = dy * half_width / length;
    Add(box, c.x + u - v, c.y + v + u);
    Add(box, c.x + u + v, c.y + v - u);
  } else if (dx != 0) {
    double x = c.x >= p.x ? c.x + half_width : c.x - half_width;
    Add(box, x, c.y + half_width);
    Add(box, x, c.y - half_width);
  } else if (dy != 0) {
    double y = c.y >= p.y ? c.y + half_width : c.y - half_width;
    Add(box, c.x + half_width, y);
    Add(box, c.x - half_width, y);
  } else {
    Add(box, c.x + half_width, c.y + half_width);
    Add(box, c.x - half_width, c.y - half_width);
  }
}

// The line y = k·x + b through a non-vertical segment, and its two edges at
// b ± offset.
struct Line {
  Line(Point from, Point to, double half_width) {
    double dx = to.x - from.x, dy = to.y - from.y;
    slope = dy / dx;
    intercept = from.y - slope * from.x;
    offset = std::fabs(std::sqrt(dx * dx + dy * dy) * half_width / dx);
  }
  // The intercept of the edge on the side away from `point`.
  double EdgeAwayFrom(Point point) const {
    return point.y >= slope * point.x + intercept ? intercept - offset : intercept + offset;
  }
  double slope, intercept, offset;
};

bool IsVertical(Point from, Point to) { return std::fabs(to.x - from.x) < kVerticalSlack; }

// The miter point of the corner at `c` between the segments from `p` and to `n`.
void AddJoin(FloatRect& box, Point p, Point c, Point n, double half_width) {
  bool first_vertical = IsVertical(p, c), second_vertical = IsVertical(c, n);
  if (first_vertical && second_vertical) {
    if ((c.y - p.y) * (n.y - c.y) >= 0) return;  // straight on: the caps hold it
    double s = c.y > p.y ? 1 : -1;
    Add(box, c.x + half_width, c.y + s * half_width);
    Add(box, c.x - half_width, c.y + s * half_width);
  } else if (first_vertical) {
    Line second(c, n, half_width);
    double x = p.x <= n.x ? p.x - half_width : p.x + half_width;
    Add(box, x, second.slope * x + second.EdgeAwayFrom(p));
  } else if (second_vertical) {
    Line first(p, c, half_width);
    double x = n.x <= p.x ? n.x - half_width : n.x + half_width;
    Add(box, x, first.slope * x + first.EdgeAwayFrom(n));
  } else {
    Line first(p, c, half_width), second(c, n, half_width);
    if (std::fabs(first.slope - second.slope) >= kVerticalSlack) {
      double edge1 = first.EdgeAwayFrom(n), edge2 = second.EdgeAwayFrom(p);
      double x = (edge2 - edge1) / (first.slope - second.slope);
      Add(box, x, first.slope * x + edge1);
    } else if ((c.x - p.x < 0) != (n.x - c.x < 0)) {
      AddCap(box, p, c, half_width);
    } else {
      AddCap(box, c, n, half_width);
    }
  }
}

// The first point after `i` that is not a line-to back onto point i: a
// segment of no length has no direction to cap or join by.
int SkipRepeats(const PathPoint* points, int i, int last) {
  int next = i + 1;
  while (next <= last && points[next].Kind() == kPointLineTo && points[next].x == points[i].x &&
         points[next].y == points[i].y) {
    ++next;
  }
  return next;
}

}  // namespace

// The miter limit only cuts miters short, so the full miter point holds any.
FloatRect PointPath::GetStrokeBoundingBox(float line_width, float miter_limit) const {
  FloatRect box(100000, -100000, 100000, -100000);
  double half_width = line_width * 0.5;
  const PathPoint* points = points_;
  int last = point_count_ - 1;
  int i = 0;
  while (i <= last) {
    // A first point of another kind starts its figure all the same.
    if (i == 0 || points[i].Kind() == kPointMoveTo) {
      // A lone point (such as a trailing move-to) is capped as a point.
      int next = SkipRepeats(points, i, last);
      Point from = next <= last ? At(points[next]) : At(points[i]);
      AddCap(box, from, At(points[i]), half_width);
      i = next;
      continue;
    }
    if (points[i].Kind() == kPointBezier) {
      // The control points stand in for the curve; the walk goes on at its end.
      Add(box, points[i].x, points[i].y);
      if (i + 1 <= last) Add(box, points[i + 1].x, points[i + 1].y);
      if (i + 2 > last) {
        // A curve cut short ends where its points end.
        AddCap(box, At(points[last - 1]), At(points[last]), half_width);
        break;
      }
      i += 2;
    }
    Point previous = At(points[i - 1]), current = At(points[i]);
    int next = SkipRepeats(points, i, last);
    if (next > last || points[next].Kind() == kPointMoveTo) {
      AddCap(box, previous, current, half_width);
    } else {
      AddJoin(box, previous, current, At(points[next]), half_width);
    }
    i = next;
  }
  return box;
}
