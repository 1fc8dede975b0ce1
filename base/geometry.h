// Plain 2-D geometry values: computed in double, stored as float.
#pragma once

#include <cstdint>

struct IntRect;

// Round half away from zero, saturated to the int32 range; NaN gives 0.
int32_t RoundToInt(float value);

// A 2-D affine transform: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Matrix() = default;
  Matrix(float a, float b, float c, float d, float e, float f) : a(a), b(b), c(c), d(d), e(e), f(f) {}

  void Set(float a, float b, float c, float d, float e, float f);
  void Copy(const Matrix& other) { *this = other; }

  void Transform(float x, float y, float& out_x, float& out_y) const;
  void TransformPoint(float& x, float& y) const { Transform(x, y, x, y); }
  // Replaces the four values by the bounding box of the mapped corners.
  void TransformRect(float& left, float& right, float& top, float& bottom) const;
  void TransformRect(struct FloatRect& rect) const;

  // This becomes the inverse of `other`; a singular matrix gives infinities or NaNs.
  void SetInverse(const Matrix& other);
  // This becomes this followed by `other`; null leaves it unchanged.
  void Concat(const Matrix* other);
  void Concat(const Matrix& other) { Concat(&other); }
  // Length of the transformed x unit vector.
  float XScale() const;
};

// Rectangle in PDF orientation (y grows upwards). All zeros is the empty
// result of an intersection.
struct FloatRect {
  float left = 0, right = 0, bottom = 0, top = 0;

  FloatRect() = default;
  FloatRect(float left, float right, float bottom, float top)
      : left(left), right(right), bottom(bottom), top(top) {}
  explicit FloatRect(const IntRect& rect);

  void Normalize();
  void Intersect(const FloatRect& other);
  void Union(const FloatRect& other);
  bool Contains(const FloatRect& other) const;
  // Grows the rectangle from its current values to take in (x, y).
  void UpdateRect(float x, float y);
  void Transform(const Matrix& matrix) { matrix.TransformRect(*this); }
  // Smallest integer rectangle around this one, in device orientation.
  IntRect GetOuterRect() const;
};

// Rectangle in device orientation: top is the smaller y.
struct IntRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  IntRect() = default;
  IntRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
};
