/*
 * Stores a path's points in one owned array with a count and a capacity. The appending calls go
 * through AddPointCount and Reserve, which may move the array, so pointers from GetPoints do not
 * outlive them. Growth is to the exact size asked for, so a caller that adds many points saves
 * copying by reserving first.
 */
#include "graphics/point_path.h"

#include <cstring>

namespace {

PathPoint* AllocatePoints(int count) {
  // Keeps the byte size within 32 signed bits: at 12 bytes a point, at most 178956970 points.
  if (count > INT32_MAX / static_cast<int>(sizeof(PathPoint))) FatalOutOfMemory("path too long");
  return static_cast<PathPoint*>(MemAllocOrDie(static_cast<size_t>(count) * sizeof(PathPoint)));
}

bool SharesAxis(const PathPoint& a, const PathPoint& b) { return a.x == b.x || a.y == b.y; }

}  // namespace

PointPath::PointPath(const PointPath& other)
    : point_count_(other.point_count_), capacity_(other.point_count_) {
  if (point_count_ == 0) return;
  points_ = AllocatePoints(point_count_);
  std::memcpy(points_, other.points_, static_cast<size_t>(point_count_) * sizeof(PathPoint));
}

PointPath::~PointPath() { MemFree(points_); }

void PointPath::SetPointCount(int count) {
  if (count < 0) return;
  if (count > capacity_) {
    // Freeing before allocating is what loses the old points, and it avoids holding both arrays at
    // once.
    MemFree(points_);
    points_ = AllocatePoints(count);
    capacity_ = count;
  }
  point_count_ = count;
}

void PointPath::Reserve(int capacity) {
  if (capacity <= capacity_) return;
  PathPoint* points = AllocatePoints(capacity);
  if (point_count_) {
    std::memcpy(points, points_, static_cast<size_t>(point_count_) * sizeof(PathPoint));
  }
  MemFree(points_);
  points_ = points;
  capacity_ = capacity;
}

void PointPath::AddPointCount(int count) {
  if (count < 0) return;
  // Compares by subtraction, since the sum itself could overflow.
  if (count > INT32_MAX - point_count_) FatalOutOfMemory("path too long");
  Reserve(point_count_ + count);
  point_count_ += count;
}

void PointPath::AppendRect(float left, float bottom, float right, float top) {
  int first = point_count_;
  AddPointCount(5);
  // Taken only after the points are added, because that may have replaced the array.
  PathPoint* corner = points_ + first;
  corner[0] = {left, bottom, kPointMoveTo};
  corner[1] = {left, top, kPointLineTo};
  corner[2] = {right, top, kPointLineTo};
  corner[3] = {right, bottom, kPointLineTo};
  corner[4] = {left, bottom, kPointLineTo | kPointClose};
}

FloatRect PointPath::GetBoundingBox() const {
  if (point_count_ == 0) return FloatRect();
  // Starts from the first point, so the origin is not drawn into the box. Curve control points
  // count too, so the box can be larger than the curve itself.
  FloatRect box(points_[0].x, points_[0].x, points_[0].y, points_[0].y);
  for (int i = 1; i < point_count_; ++i) box.UpdateRect(points_[i].x, points_[i].y);
  return box;
}

void PointPath::Transform(const Matrix* matrix) {
  if (!matrix) return;
  for (int i = 0; i < point_count_; ++i) matrix->TransformPoint(points_[i].x, points_[i].y);
}

bool PointPath::IsRect() const {
  const PathPoint* p = points_;
  if (point_count_ == 5) {
    if (p[4].x != p[0].x || p[4].y != p[0].y) return false;
  } else if (point_count_ != 4) {
    return false;
  }
  // Rejects a path that folds back on itself, such as (0,0), (0,5), (3,5), (0,5), and checks the
  // side from the fourth point to the first, which the loop does not reach.
  if ((p[1].x == p[3].x && p[1].y == p[3].y) || !SharesAxis(p[3], p[0])) return false;
  for (int i = 1; i <= 3; ++i) {
    if (p[i].Kind() != kPointLineTo || !SharesAxis(p[i], p[i - 1])) return false;
  }
  // Five points close by returning to the start; four need the close flag on the last one.
  return point_count_ == 5 || (p[3].flag & kPointClose);
}
