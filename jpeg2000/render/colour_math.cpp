/*
 * Does the small matrix work and the transfer curve for conversion to sRGB, with primaries_matrix
 * relying on invert to scale its columns to the white point.
 */
#include "jpeg2000/render/colour_math.h"

#include <cmath>
#include <utility>

matrix3 multiply(const matrix3& a, const matrix3& b) {
  matrix3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) out[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    }
  }
  return out;
}

bool invert(const matrix3& m, matrix3& out) {
  double work[3][6];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      work[r][c] = m[3 * r + c];
      work[r][c + 3] = r == c ? 1 : 0;
    }
  }
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 3; ++r) {
      // Taking the largest remaining value as pivot limits rounding error and avoids dividing by a
      // zero that a row swap can cure.
      if (std::fabs(work[r][col]) > std::fabs(work[pivot][col])) pivot = r;
    }
    if (work[pivot][col] == 0 || !std::isfinite(work[pivot][col])) return false;
    std::swap(work[pivot], work[col]);
    const double scale = work[col][col];
    for (double& v : work[col]) v /= scale;
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      const double factor = work[r][col];
      for (int c = 0; c < 6; ++c) work[r][c] -= factor * work[col][c];
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = work[r][c + 3];
  }
  return true;
}

matrix3 primaries_matrix(const double primaries[6], double white_x, double white_y) {
  matrix3 p{};
  for (int c = 0; c < 3; ++c) {
    const double x = primaries[2 * c], y = primaries[2 * c + 1];
    p[c] = x / y;
    p[3 + c] = 1;
    p[6 + c] = (1 - x - y) / y;
  }
  const double white[3] = {white_x / white_y, 1, (1 - white_x - white_y) / white_y};
  matrix3 inverse{};
  // Primaries that lie on one line have no inverse; the unscaled matrix is returned then.
  if (!invert(p, inverse)) return p;
  for (int c = 0; c < 3; ++c) {
    // Solves for the amount of each primary, so that RGB (1, 1, 1) gives the white point.
    const double scale =
        inverse[3 * c] * white[0] + inverse[3 * c + 1] * white[1] + inverse[3 * c + 2] * white[2];
    for (int r = 0; r < 3; ++r) p[3 * r + c] *= scale;
  }
  return p;
}

double srgb_encode(double linear) {
  // About 0.00304. Both branches give about 0.0393 there, so the curve has no jump: 0.055 / 1.4 on
  // the straight part and 1.055 * 0.08937 - 0.055 on the power part.
  const double threshold = std::pow(0.08937034529451593, 2.4);
  if (linear <= threshold) return linear * 0.055 / (threshold * 1.4);
  return 1.055 * std::pow(linear, 0.4166666666666667) - 0.055;
}
