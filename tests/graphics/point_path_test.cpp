/*
 * Checks how a point path stores, grows, copies, measures and transforms its points, and when it
 * counts as a rectangle. Paths are built by AppendRect or written point by point with SetPoints,
 * then read back through the raw point array. The third number of a point is its kind: 6 begins a
 * figure, 2 is a line, 4 a curve, and an added 1 closes the figure, as in 3 and 5.
 */
#include "graphics/point_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/graphics/path_points.h"

namespace {

using kqtest::SetPoints;

// Copies the points into a vector so that a whole path can be compared at once.
std::vector<PathPoint> PointsOf(const PointPath& path) {
  return std::vector<PathPoint>(path.GetPoints(), path.GetPoints() + path.GetPointCount());
}

TEST(PointPath, AppendRectMakesAClosedRectangle) {
  PointPath path;
  path.AppendRect(0, 0, 10, 5);
  // The corners run from (left, bottom) up the left side and round to the start, which is repeated
  // as a fifth point of kind 3.
  std::vector<PathPoint> expected = {
      {0, 0, 6}, {0, 5, 2}, {10, 5, 2}, {10, 0, 2}, {0, 0, 3}};
  EXPECT_EQ(PointsOf(path), expected);
  EXPECT_TRUE(path.IsRect());

  path.AppendRect(20, 20, 30, 30);
  EXPECT_EQ(path.GetPointCount(), 10);
  EXPECT_EQ(path.GetPoints()[4], (PathPoint{0, 0, 3}));
  EXPECT_EQ(path.GetPoints()[5], (PathPoint{20, 20, 6}));
  EXPECT_FALSE(path.IsRect());
}

TEST(PointPath, IsRectTellsRectanglesApart) {
  // Four points need the closing flag on the last one, while five need the last to equal the
  // first, even with plain kind 2. The collapsed case has only upright sides, but its corners
  // coincide in pairs, so it is refused.
  struct Case {
    const char* what;
    std::vector<PathPoint> points;
    bool is_rect;
  } const cases[] = {
      {"four points closed", {{0, 0, 6}, {0, 5, 2}, {10, 5, 2}, {10, 0, 3}}, true},
      {"four points open", {{0, 0, 6}, {0, 5, 2}, {10, 5, 2}, {10, 0, 2}}, false},
      {"five points back to the start", {{0, 0, 6}, {10, 0, 2}, {10, 5, 2}, {0, 5, 2}, {0, 0, 2}},
       true},
      {"five points elsewhere", {{0, 0, 6}, {0, 5, 2}, {10, 5, 2}, {10, 0, 2}, {0, 1, 3}}, false},
      {"slanted side", {{0, 0, 6}, {0, 5, 2}, {10, 6, 2}, {10, 0, 3}}, false},
      {"curve corner", {{0, 0, 6}, {0, 5, 4}, {10, 5, 2}, {10, 0, 3}}, false},
      {"collapsed", {{0, 0, 6}, {0, 5, 2}, {0, 0, 2}, {0, 5, 3}}, false},
      {"last side not to the start", {{0, 0, 6}, {0, 5, 2}, {10, 5, 2}, {10, 7, 3}}, false},
      {"three points", {{0, 0, 6}, {0, 5, 2}, {10, 5, 3}}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    PointPath path;
    SetPoints(path, c.points);
    EXPECT_EQ(path.IsRect(), c.is_rect) << c.what;
  }
}

TEST(PointPath, SetPointCountStartsAfreshWhileAddPointCountKeeps) {
  PointPath kept;
  SetPoints(kept, {{1, 2, 6}, {3, 4, 2}});
  // Adds to the 2 points already there, giving 102, and must carry them over when the array grows.
  kept.AddPointCount(100);
  EXPECT_EQ(kept.GetPointCount(), 102);
  EXPECT_EQ(kept.GetPoints()[1], (PathPoint{3, 4, 2}));

  PointPath fresh;
  SetPoints(fresh, {{1, 2, 6}, {3, 4, 2}});
  // The array's address shows whether it was replaced: a count of 1 fits the present capacity, 100
  // does not. Pointers taken from GetPoints are therefore stale after such growth.
  const PathPoint* before = fresh.GetPoints();
  fresh.SetPointCount(1);  // within the capacity: the array stays
  EXPECT_EQ(fresh.GetPoints(), before);
  fresh.SetPointCount(100);
  EXPECT_EQ(fresh.GetPointCount(), 100);
  EXPECT_NE(fresh.GetPoints(), before);

  PointPath reserved;
  SetPoints(reserved, {{1, 2, 6}});
  // Raises the capacity only; the count stays 1 and the point is kept.
  reserved.Reserve(50);
  EXPECT_EQ(reserved.GetPointCount(), 1);
  EXPECT_EQ(reserved.GetPoints()[0], (PathPoint{1, 2, 6}));
}

TEST(PointPath, CopiesAreDeep) {
  PointPath original;
  original.AppendRect(0, 0, 4, 4);
  PointPath copy(original);
  // With a shared array this write would show up in the copy.
  original.GetPoints()[0].x = 99;
  EXPECT_EQ(copy.GetPoints()[0].x, 0);
  EXPECT_EQ(copy.GetPointCount(), 5);
  PointPath empty;
  PointPath empty_copy(empty);
  EXPECT_EQ(empty_copy.GetPointCount(), 0);
}

TEST(PointPath, BoundingBoxTakesEveryPoint) {
  PointPath empty;
  FloatRect none = empty.GetBoundingBox();
  EXPECT_EQ(none.left, 0);
  EXPECT_EQ(none.right, 0);
  EXPECT_EQ(none.bottom, 0);
  EXPECT_EQ(none.top, 0);

  PointPath path;
  // Curve control points count like any others: the top of 7 and the left of -1 come from the
  // control point (-1, 7), so the box may be larger than the drawn curve.
  SetPoints(path, {{3, -2, 6}, {-1, 7, 4}, {5, 1, 4}, {2, 2, 5}});
  FloatRect box = path.GetBoundingBox();
  EXPECT_EQ(box.left, -1);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, -2);
  EXPECT_EQ(box.top, 7);
}

TEST(PointPath, TransformMapsEveryPoint) {
  PointPath path;
  path.AppendRect(0, 0, 10, 5);
  // A null matrix leaves the path as it is.
  path.Transform(nullptr);
  EXPECT_EQ(path.GetPoints()[2], (PathPoint{10, 5, 2}));
  // Scales by 2 and 3, then shifts by 1 and -1: (10, 5) becomes (2·10 + 1, 3·5 - 1) = (21, 14).
  // The kinds of the points stay the same.
  Matrix matrix(2, 0, 0, 3, 1, -1);
  path.Transform(&matrix);
  EXPECT_EQ(path.GetPoints()[2], (PathPoint{21, 14, 2}));
  EXPECT_EQ(path.GetPoints()[4], (PathPoint{1, -1, 3}));
}

}  // namespace
