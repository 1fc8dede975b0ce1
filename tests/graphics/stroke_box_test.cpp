// The stroke box against FreeType's stroker, an independent outline builder:
// whatever the cap and join, the stroked outline must lie inside our box.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "graphics/point_path.h"
#include "tests/graphics/path_points.h"

namespace {

using kqtest::SetPoints;

struct Box {
  float left, right, bottom, top;
};

void ExpectBox(const FloatRect& actual, const Box& expected, const std::string& what) {
  EXPECT_FLOAT_EQ(actual.left, expected.left) << what;
  EXPECT_FLOAT_EQ(actual.right, expected.right) << what;
  EXPECT_FLOAT_EQ(actual.bottom, expected.bottom) << what;
  EXPECT_FLOAT_EQ(actual.top, expected.top) << what;
}

TEST(StrokeBox, EdgeCases) {
  struct Case {
    const char* what;
    std::vector<PathPoint> points;
    float width;
    Box box;
  } const cases[] = {
      {"empty", {}, 2, {100000, -100000, 100000, -100000}},
      {"horizontal segment", {{0, 0, 6}, {10, 0, 2}}, 2, {-1, 11, -1, 1}},
      {"closing segment", {{0, 0, 6}, {10, 0, 3}}, 2, {-1, 11, -1, 1}},
      {"right angle: miter corner", {{0, 0, 6}, {10, 0, 2}, {10, 10, 2}}, 2, {-1, 11, -1, 11}},
      {"right angle from a vertical", {{0, 10, 6}, {0, 0, 2}, {10, 0, 2}}, 2, {-1, 11, -1, 11}},
      {"right angle into a vertical, turning left",
       {{10, 0, 6}, {0, 0, 2}, {0, 10, 2}},
       2,
       {-1, 11, -1, 11}},
      {"vertical turning back", {{0, 0, 6}, {0, 10, 2}, {0, 2, 2}}, 2, {-1, 1, -1, 11}},
      {"diagonal segment",
       {{0, 0, 6}, {3, 4, 2}},
       10,
       {-7, 10, -7, 11}},  // the far corners of both square caps
      {"lone point", {{5, 5, 6}}, 4, {3, 7, 3, 7}},
      {"trailing move-to", {{0, 0, 6}, {10, 0, 2}, {20, 5, 6}}, 2, {-1, 21, -1, 6}},
      {"curve cut short", {{0, 0, 6}, {10, 0, 4}, {10, 10, 4}}, 2, {-1, 11, -1, 11}},
      {"curve with one point", {{0, 0, 6}, {10, 0, 4}}, 2, {-1, 11, -1, 1}},
      {"no move-to first", {{0, 0, 2}, {10, 0, 2}}, 2, {-1, 11, -1, 1}},
      {"repeated corner point",
       {{0, 0, 6}, {10, 10, 2}, {10, 10, 2}, {20, 0, 2}},
       2,
       {-1.41421356f, 21.41421356f, -1.41421356f, 11.41421356f}},
      {"repeated start point", {{0, 0, 6}, {0, 0, 2}, {10, 0, 2}}, 2, {-1, 11, -1, 1}},
      {"two figures", {{0, 0, 6}, {10, 0, 2}, {0, 20, 6}, {0, 30, 2}}, 2, {-1, 11, -1, 31}},
  };
  for (const Case& c : cases) {
    PointPath path;
    SetPoints(path, c.points);
    ExpectBox(path.GetStrokeBoundingBox(c.width, 10), c.box, c.what);
  }
}

TEST(StrokeBox, CurvesAddTheirControlPoints) {
  PointPath path;
  SetPoints(path, {{0, 0, 6}, {5, 40, 4}, {20, -30, 4}, {30, 0, 4}, {40, 0, 2}});
  FloatRect box = path.GetStrokeBoundingBox(2, 10);
  EXPECT_FLOAT_EQ(box.top, 40);
  EXPECT_FLOAT_EQ(box.bottom, -30);
  EXPECT_FLOAT_EQ(box.right, 41);
}

// FreeType's stroker over the same polylines, in its 26.6 fixed point.
class FreeTypeStroker {
 public:
  FreeTypeStroker() {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_Stroker_New(library_, &stroker_), 0);
  }
  ~FreeTypeStroker() {
    FT_Stroker_Done(stroker_);
    FT_Done_FreeType(library_);
  }

  // The control box of the stroked outline, in path units.
  Box Stroke(const PointPath& path, double width, FT_Stroker_LineCap cap,
             FT_Stroker_LineJoin join) {
    FT_Stroker_Set(stroker_, std::lround(width * 32), cap, join, 10 << 16);
    const PathPoint* points = path.GetPoints();
    for (int i = 0; i < path.GetPointCount(); ++i) {
      FT_Vector to = {std::lround(points[i].x * 64), std::lround(points[i].y * 64)};
      if (points[i].flag == kPointMoveTo) {
        if (i > 0) FT_Stroker_EndSubPath(stroker_);
        FT_Stroker_BeginSubPath(stroker_, &to, /*open=*/1);
      } else {
        FT_Stroker_LineTo(stroker_, &to);
      }
    }
    FT_Stroker_EndSubPath(stroker_);
    FT_UInt point_count = 0, contour_count = 0;
    FT_Stroker_GetCounts(stroker_, &point_count, &contour_count);
    FT_Outline outline;
    EXPECT_EQ(FT_Outline_New(library_, point_count, contour_count, &outline), 0);
    outline.n_points = 0;
    outline.n_contours = 0;
    FT_Stroker_Export(stroker_, &outline);
    FT_BBox cbox;
    FT_Outline_Get_CBox(&outline, &cbox);
    FT_Outline_Done(library_, &outline);
    FT_Stroker_Rewind(stroker_);
    return {cbox.xMin / 64.0f, cbox.xMax / 64.0f, cbox.yMin / 64.0f, cbox.yMax / 64.0f};
  }

 private:
  FT_Library library_ = nullptr;
  FT_Stroker stroker_ = nullptr;
};

// Random polylines of one or two figures on the 1/64 grid FreeType works
// on, so both sides stroke the very same points. Every third keeps to a
// coarse grid, for vertical and horizontal segments and for turns back.
// No point repeats the one before it: FreeType's stroker cannot take a
// segment of no length.
PointPath RandomPolyline(std::mt19937& random) {
  std::uniform_int_distribution<int> fine(0, 200 * 64);
  std::uniform_int_distribution<int> coarse(0, 5);
  bool on_grid = random() % 3 == 0;
  auto coordinate = [&](std::mt19937& r) { return on_grid ? coarse(r) * 40 * 64 : fine(r); };
  std::uniform_int_distribution<int> figure_length(2, 7);
  int figures = random() % 3 == 0 ? 2 : 1;
  std::vector<PathPoint> points;
  for (int f = 0; f < figures; ++f) {
    int length = figure_length(random);
    for (int i = 0; i < length; ++i) {
      PathPoint point = {coordinate(random) / 64.0f, coordinate(random) / 64.0f,
                         i == 0 ? kPointMoveTo : kPointLineTo};
      if (i > 0 && point.x == points.back().x && point.y == points.back().y) {
        --i;
        continue;
      }
      points.push_back(point);
    }
  }
  PointPath path;
  SetPoints(path, points);
  return path;
}

TEST(StrokeBox, HoldsFreeTypesStrokeForEveryCapAndJoin) {
  const FT_Stroker_LineCap caps[] = {FT_STROKER_LINECAP_BUTT, FT_STROKER_LINECAP_ROUND,
                                     FT_STROKER_LINECAP_SQUARE};
  // The fixed miter is the one PDF draws: past the limit it turns into a
  // bevel. (FreeType's variable miter is clipped at the limit instead, a join
  // PDF does not have.)
  const FT_Stroker_LineJoin joins[] = {FT_STROKER_LINEJOIN_ROUND, FT_STROKER_LINEJOIN_BEVEL,
                                       FT_STROKER_LINEJOIN_MITER_FIXED};
  constexpr float kSlack = 0.1f;
  FreeTypeStroker stroker;
  std::mt19937 random(20261212);
  std::uniform_real_distribution<double> widths(0.5, 20);
  for (int n = 0; n < 1000; ++n) {
    PointPath path = RandomPolyline(random);
    double width = std::round(widths(random) * 32) / 32;
    FloatRect ours = path.GetStrokeBoundingBox(static_cast<float>(width), 10);
    for (FT_Stroker_LineCap cap : caps) {
      for (FT_Stroker_LineJoin join : joins) {
        Box theirs = stroker.Stroke(path, width, cap, join);
        std::string what = "polyline " + std::to_string(n) + " cap " + std::to_string(cap) +
                           " join " + std::to_string(join) + " width " + std::to_string(width);
        for (int i = 0; i < path.GetPointCount(); ++i) {
          what += " (" + std::to_string(path.GetPoints()[i].x) + "," +
                  std::to_string(path.GetPoints()[i].y) + ")" +
                  std::to_string(path.GetPoints()[i].flag);
        }
        ASSERT_LE(ours.left, theirs.left + kSlack) << what;
        ASSERT_GE(ours.right, theirs.right - kSlack) << what;
        ASSERT_LE(ours.bottom, theirs.bottom + kSlack) << what;
        ASSERT_GE(ours.top, theirs.top - kSlack) << what;
      }
    }
  }
}

}  // namespace
