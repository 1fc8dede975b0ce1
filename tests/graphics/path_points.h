// Paths written point by point, for the path tests.
#pragma once

#include <vector>

#include "graphics/point_path.h"

namespace kqtest {

inline void SetPoints(PointPath& path, const std::vector<PathPoint>& points) {
  path.SetPointCount(static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) path.GetPoints()[i] = points[i];
}

}  // namespace kqtest
