// The engine's vector path: a flat array of points, each tagged with its
// role, as the content interpreter and generator build it.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/memory_manager.h"

// Point roles; kPointClose is added to a line-to or curve end that closes
// its figure. A cubic curve is three Bézier points: two controls and its end.
constexpr int32_t kPointClose = 1;
constexpr int32_t kPointLineTo = 2;
constexpr int32_t kPointBezier = 4;
constexpr int32_t kPointMoveTo = 6;

struct PathPoint {
  float x;
  float y;
  int32_t flag;

  int32_t Kind() const { return flag & ~kPointClose; }
  bool operator==(const PathPoint& other) const {
    return x == other.x && y == other.y && flag == other.flag;
  }
};

class PointPath : public ManagedObject {
 public:
  PointPath() = default;
  PointPath(const PointPath& other);
  PointPath& operator=(const PointPath&) = delete;
  ~PointPath();

  int GetPointCount() const { return point_count_; }
  PathPoint* GetPoints() { return points_; }
  const PathPoint* GetPoints() const { return points_; }

  // For callers that fill every point anew: a larger count than the capacity
  // replaces the array without keeping the old points.
  void SetPointCount(int count);
  // Raises the capacity to `capacity`, keeping the points.
  void Reserve(int capacity);
  // Adds `count` points for the caller to fill, keeping the others.
  void AddPointCount(int count);

  // A closed figure of five points from (left, bottom), anticlockwise.
  void AppendRect(float left, float bottom, float right, float top);

  // The box of all points; the zero rectangle for an empty path.
  FloatRect GetBoundingBox() const;
  // A box that holds the path stroked `line_width` wide with any cap and join
  // (projecting caps and full miters are the widest). An empty path gives the
  // inverted box (100000, -100000, 100000, -100000).
  FloatRect GetStrokeBoundingBox(float line_width, float miter_limit) const;

  // Maps every point; a null matrix does nothing.
  void Transform(const Matrix* matrix);
  // Whether the path is one axis-aligned rectangle.
  bool IsRect() const;

 private:
  int32_t point_count_ = 0;
  PathPoint* points_ = nullptr;
  int32_t capacity_ = 0;
};
