// The region and coordinate pair of the whole decoder: signed 32-bit
// integers, y before x throughout.
#pragma once

#include <cstdint>

struct RegionCoords {
  int32_t y = 0;
  int32_t x = 0;
};

inline RegionCoords coords_add(RegionCoords a, RegionCoords b) { return {a.y + b.y, a.x + b.x}; }
inline RegionCoords coords_sub(RegionCoords a, RegionCoords b) { return {a.y - b.y, a.x - b.x}; }

struct RegionDims {
  RegionCoords pos;
  RegionCoords size;  // y is the height, x the width
  bool is_empty() const { return size.y < 1 || size.x < 1; }
};
