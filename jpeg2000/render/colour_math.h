// The 3 × 3 matrix arithmetic and the transfer curves behind the conversion
// to sRGB: row-major matrices of doubles.
#pragma once

#include <array>

using matrix3 = std::array<double, 9>;

constexpr matrix3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

matrix3 multiply(const matrix3& a, const matrix3& b);
// Gauss-Jordan elimination with partial pivoting; false when singular.
bool invert(const matrix3& m, matrix3& out);
// Linear RGB to XYZ for primaries and white chromaticities (x, y), white at
// Y = 1.
matrix3 primaries_matrix(const double primaries[6], double white_x, double white_y);
// The sRGB encoding of linear light.
double srgb_encode(double linear);
