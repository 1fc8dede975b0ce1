/*
 * Affine transforms and rectangle arithmetic on float fields, with matrix products worked out in
 * double and narrowed to float at the end. A matrix maps a rectangle through its four corners.
 * Rectangles may arrive with swapped edges, so Intersect, Union, Contains and GetOuterRect put
 * them in order first, while UpdateRect takes them as they stand.
 */
#include "base/geometry.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"

int32_t RoundToInt(float value) {
  const double v = value;
  // The half is added in double because a float sum could itself round up: 0.49999997f + 0.5f is
  // 1.0f, but here the sum stays below 1 and truncates to 0. -2.5 becomes -3.0 and gives -3.
  return SaturateToInt32(std::trunc(v >= 0 ? v + 0.5 : v - 0.5));
}

void Matrix::Set(float a_, float b_, float c_, float d_, float e_, float f_) {
  a = a_, b = b_, c = c_, d = d_, e = e_, f = f_;
}

void Matrix::Transform(float x, float y, float& out_x, float& out_y) const {
  // x and y arrive by value, so TransformPoint can pass the same variables as input and output.
  const double dx = x, dy = y;
  const double mapped_x = a * dx + c * dy + e;
  const double mapped_y = b * dx + d * dy + f;
  out_x = static_cast<float>(mapped_x);
  out_y = static_cast<float>(mapped_y);
}

void Matrix::TransformRect(float& left, float& right, float& top, float& bottom) const {
  float xs[4], ys[4];
  // Rotation or skew can put any corner at an extreme, so all four are mapped before the edges,
  // which are references, are overwritten. The quarter turn (0, 1, -1, 0, 0, 0) takes x 0..2, y
  // 0..1 to x -1..0, y 0..2.
  Transform(left, top, xs[0], ys[0]);
  Transform(left, bottom, xs[1], ys[1]);
  Transform(right, top, xs[2], ys[2]);
  Transform(right, bottom, xs[3], ys[3]);
  left = *std::min_element(xs, xs + 4);
  right = *std::max_element(xs, xs + 4);
  bottom = *std::min_element(ys, ys + 4);
  top = *std::max_element(ys, ys + 4);
}

void Matrix::TransformRect(FloatRect& rect) const {
  TransformRect(rect.left, rect.right, rect.top, rect.bottom);
}

void Matrix::SetInverse(const Matrix& other) {
  // Copied before the first write, so `other` may be this matrix.
  const double oa = other.a, ob = other.b, oc = other.c, od = other.d, oe = other.e,
               of = other.f;
  const double det = oa * od - ob * oc;
  a = static_cast<float>(od / det);
  b = static_cast<float>(-ob / det);
  c = static_cast<float>(-oc / det);
  d = static_cast<float>(oa / det);
  // Scale 2 with e = 10 has det 4 and inverts to scale 0.5 with e = -20 / 4 = -5: 2 maps to 14,
  // and 14 maps back to 2.
  e = static_cast<float>((oc * of - od * oe) / det);
  f = static_cast<float>((ob * oe - oa * of) / det);
}

void Matrix::Concat(const Matrix* other) {
  if (!other) return;
  const double A = other->a, B = other->b, C = other->c, D = other->d, E = other->e,
               F = other->f;
  // Both operands are copied first, so a matrix can be concatenated with itself. Order matters:
  // scale 2 followed by shift 10 gives e = 10, the reverse gives e = 20.
  const double ta = a, tb = b, tc = c, td = d, te = e, tf = f;
  a = static_cast<float>(ta * A + tb * C);
  b = static_cast<float>(ta * B + tb * D);
  c = static_cast<float>(tc * A + td * C);
  d = static_cast<float>(tc * B + td * D);
  e = static_cast<float>(te * A + tf * C + E);
  f = static_cast<float>(te * B + tf * D + F);
}

float Matrix::XScale() const {
  if (b == 0) return std::fabs(a);
  if (a == 0) return std::fabs(b);
  const double da = a, db = b;
  return static_cast<float>(std::sqrt(da * da + db * db));
}

// The smaller y is `top` in an IntRect but `bottom` here, so the two swap names.
FloatRect::FloatRect(const IntRect& rect)
    : left(static_cast<float>(rect.left)),
      right(static_cast<float>(rect.right)),
      bottom(static_cast<float>(rect.top)),
      top(static_cast<float>(rect.bottom)) {}

void FloatRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
}

void FloatRect::Intersect(const FloatRect& other) {
  FloatRect theirs = other;
  Normalize();
  theirs.Normalize();
  left = std::max(left, theirs.left);
  bottom = std::max(bottom, theirs.bottom);
  right = std::min(right, theirs.right);
  top = std::min(top, theirs.top);
  // The test is strict: x ranges 0..10 and 10..20 leave a zero-width rectangle at 10, and only
  // disjoint ones collapse to all zeros.
  if (left > right || bottom > top) *this = FloatRect();
}

void FloatRect::Union(const FloatRect& other) {
  FloatRect theirs = other;
  Normalize();
  theirs.Normalize();
  left = std::min(left, theirs.left);
  bottom = std::min(bottom, theirs.bottom);
  right = std::max(right, theirs.right);
  top = std::max(top, theirs.top);
}

bool FloatRect::Contains(const FloatRect& other) const {
  FloatRect mine = *this, theirs = other;
  mine.Normalize();
  theirs.Normalize();
  return theirs.left >= mine.left && theirs.right <= mine.right &&
         theirs.bottom >= mine.bottom && theirs.top <= mine.top;
}

void FloatRect::UpdateRect(float x, float y) {
  left = std::min(left, x);
  right = std::max(right, x);
  bottom = std::min(bottom, y);
  top = std::max(top, y);
}

IntRect FloatRect::GetOuterRect() const {
  FloatRect n = *this;
  n.Normalize();
  // Low edges round down and high edges up, so -0.5..10.2 becomes -1..11; `bottom` goes into the
  // IntRect's top.
  return IntRect(SaturateToInt32(std::floor(double(n.left))), SaturateToInt32(std::floor(double(n.bottom))),
                 SaturateToInt32(std::ceil(double(n.right))), SaturateToInt32(std::ceil(double(n.top))));
}
