/*
 * Pins down rectangle, rounding and matrix arithmetic with small cases worked out by hand.
 * FloatRect lists its sides as left, right, bottom, top, and most rectangle results go through
 * ExpectRect in that order. IntRect names its smaller y "top", so the vertical sides change names
 * in a conversion. Matrices act on points as x' = a·x + c·y + e and y' = b·x + d·y + f.
 */
#include "base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectRect(const FloatRect& r, float left, float right, float bottom, float top) {
  EXPECT_FLOAT_EQ(r.left, left);
  EXPECT_FLOAT_EQ(r.right, right);
  EXPECT_FLOAT_EQ(r.bottom, bottom);
  EXPECT_FLOAT_EQ(r.top, top);
}

TEST(Geometry, RectangleOperations) {
  struct Row {
    const char* what;
    FloatRect a, b;
    FloatRect expected;
  };
  // Sharing an edge still counts as meeting: x from 0 to 10 against 10 to 20 leaves a rectangle of
  // zero width at 10. With 11 to 20 the left side would pass the right one, and all four sides
  // become 0.
  const Row intersections[] = {
      {"touching edge is kept", {0, 10, 0, 10}, {10, 20, 0, 10}, {10, 10, 0, 10}},
      {"disjoint gives zeros", {0, 10, 0, 10}, {11, 20, 0, 10}, {0, 0, 0, 0}},
      {"unnormalised input", {10, 0, 10, 0}, {5, 20, 5, 20}, {5, 10, 5, 10}},
  };
  for (const Row& row : intersections) {
    SCOPED_TRACE(row.what);
    FloatRect r = row.a;
    r.Intersect(row.b);
    ExpectRect(r, row.expected.left, row.expected.right, row.expected.bottom, row.expected.top);
  }

  // A default rectangle is all zeros and is not treated as empty: the union takes in the origin,
  // so 5..6 becomes 0..6.
  FloatRect u;
  u.Union({5, 6, 5, 6});
  ExpectRect(u, 0, 6, 0, 6);

  EXPECT_TRUE(FloatRect(0, 10, 0, 10).Contains({0, 10, 0, 10}));
  EXPECT_TRUE(FloatRect(10, 0, 10, 0).Contains({2, 3, 2, 3}));
  EXPECT_FALSE(FloatRect(0, 10, 0, 10).Contains({-1, 3, 2, 3}));

  // UpdateRect stretches the sides just far enough to take in the point (-2, 5); right and bottom
  // stay at 1.
  FloatRect grown(1, 1, 1, 1);
  grown.UpdateRect(-2, 5);
  ExpectRect(grown, -2, 1, 1, 5);
}

TEST(Geometry, IntRectConversions) {
  // The outer rectangle rounds away from the middle: 0.5 down to 0, 2.5 up to 3, -1.5 down to -2
  // and 3.2 up to 4.
  IntRect outer = FloatRect(0.5f, 2.5f, -1.5f, 3.2f).GetOuterRect();
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, -2);
  EXPECT_EQ(outer.right, 3);
  EXPECT_EQ(outer.bottom, 4);

  // Untrusted page content may reach huge or NaN coordinates.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Converting an out-of-range float to an integer is undefined in C++, so the sides have to be
  // clamped first.
  IntRect wild = FloatRect(-1e20f, 1e20f, nan, 3e9f).GetOuterRect();
  EXPECT_EQ(wild.left, INT32_MIN);
  EXPECT_EQ(wild.right, INT32_MAX);
  EXPECT_EQ(wild.bottom, INT32_MAX);

  FloatRect from_int(IntRect(1, 2, 3, 4));
  ExpectRect(from_int, 1, 3, 2, 4);
}

TEST(Geometry, RoundToInt) {
  struct Row {
    float value;
    int32_t expected;
  };
  // Halves round away from zero. Values beyond 32 bits stop at the nearest limit, and NaN gives 0.
  const Row rows[] = {
      {2.5f, 3},
      {-2.5f, -3},
      {0.49999997f, 0},  // gives 1 when the half is added in float
      {-0.49999997f, 0},
      {1.4f, 1},
      {3e9f, INT32_MAX},
      {-3e9f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RoundToInt(row.value), row.expected) << row.value;
  }
}

TEST(Geometry, MatrixTransforms) {
  float left = 0, right = 2, top = 1, bottom = 0;
  // A quarter turn maps (x, y) to (-y, x), so x 0..2, y 0..1 becomes x -1..0, y 0..2. The sides
  // are changed in place, come back in order, and are passed with top before bottom, unlike in
  // FloatRect.
  Matrix(0, 1, -1, 0, 0, 0).TransformRect(left, right, top, bottom);
  EXPECT_FLOAT_EQ(left, -1);
  EXPECT_FLOAT_EQ(right, 0);
  EXPECT_FLOAT_EQ(top, 2);
  EXPECT_FLOAT_EQ(bottom, 0);

  // XScale is the length of (a, b), so 3 and 4 give 5; signs drop out, and c and d play no part.
  EXPECT_FLOAT_EQ(Matrix(3, 4, 0, 0, 0, 0).XScale(), 5);
  EXPECT_FLOAT_EQ(Matrix(-2, 0, 1, 1, 0, 0).XScale(), 2);
  EXPECT_FLOAT_EQ(Matrix(0, -7, 1, 1, 0, 0).XScale(), 7);

  float x = 1, y = 2;
  Matrix(2, 0, 0, 3, 10, 20).TransformPoint(x, y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 26);
}

TEST(Geometry, ConcatAppliesThisFirst) {
  const Matrix scale(2, 0, 0, 2, 0, 0);
  const Matrix shift(1, 0, 0, 1, 5, 0);

  Matrix scale_then_shift = scale;
  scale_then_shift.Concat(shift);
  float x = 1, y = 1;
  scale_then_shift.TransformPoint(x, y);
  EXPECT_FLOAT_EQ(x, 7);  // (1·2) + 5

  Matrix shift_then_scale = shift;
  shift_then_scale.Concat(scale);
  x = 1, y = 1;
  shift_then_scale.TransformPoint(x, y);
  EXPECT_FLOAT_EQ(x, 12);  // (1 + 5)·2

  // A null matrix is accepted and changes nothing.
  Matrix unchanged(1, 2, 3, 4, 5, 6);
  unchanged.Concat(nullptr);
  EXPECT_FLOAT_EQ(unchanged.f, 6);
}

TEST(Geometry, InverseRoundTrip) {
  // The determinant is 2·3 - 1·(-1) = 7, whose reciprocal is inexact in binary, hence the
  // tolerances below. The point (3, -8) goes to (21, -25) and back.
  const Matrix m(2, 1, -1, 3, 7, -4);
  Matrix inverse;
  inverse.SetInverse(m);
  Matrix product = m;
  product.Concat(inverse);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  const float got[6] = {product.a, product.b, product.c, product.d, product.e, product.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], identity[i], 1e-6) << i;

  float x = 3, y = -8;
  m.TransformPoint(x, y);
  inverse.TransformPoint(x, y);
  EXPECT_NEAR(x, 3, 1e-5);
  EXPECT_NEAR(y, -8, 1e-5);
}

}  // namespace
