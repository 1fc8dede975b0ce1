// A plain model of the wavelet transforms written from their definitions,
// for holding the decoder's synthesis against: one-dimensional analysis and
// synthesis of a signal that starts at any coordinate, with the whole signal
// extended symmetrically about its end samples, and the two-dimensional
// transforms over several levels with each subband's region found by
// dividing the tile-component's edges. It favours plainness over speed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kqtest {

struct RefRegion {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
  int64_t width() const { return x1 > x0 ? x1 - x0 : 0; }
  int64_t height() const { return y1 > y0 ? y1 - y0 : 0; }
};

// Samples over a region, in raster order.
template <typename T>
struct RefPlane {
  RefRegion region;
  std::vector<T> samples;

  RefPlane() = default;
  explicit RefPlane(const RefRegion& r)
      : region(r), samples(size_t(r.width()) * size_t(r.height())) {}
  T& at(int64_t x, int64_t y) {
    return samples[size_t((y - region.y0) * region.width() + (x - region.x0))];
  }
  const T& at(int64_t x, int64_t y) const {
    return samples[size_t((y - region.y0) * region.width() + (x - region.x0))];
  }
};

// The subbands of some levels of decomposition: `high[d - 1]` holds HL, LH
// and HH of level d, `low` the LL band of the deepest level.
template <typename T>
struct RefBands {
  RefPlane<T> low;
  std::vector<std::array<RefPlane<T>, 3>> high;
};

// The region at level d of the LL band (neither high), or of HL (high_x),
// LH (high_y) or HH, of a tile-component over `component`.
RefRegion RefBandRegion(const RefRegion& component, int level, bool high_x, bool high_y);

// One-dimensional transforms of the signal whose first sample stands at
// `first`; the transformed signal holds the low-pass samples at even
// coordinates and the high-pass ones at odd.
std::vector<int64_t> RefAnalyse53(const std::vector<int64_t>& x, int64_t first);
std::vector<int64_t> RefSynthesise53(const std::vector<int64_t>& y, int64_t first);
std::vector<double> RefSynthesise97(const std::vector<double>& y, int64_t first);

// `levels` decompositions of a tile-component (each vertical, then
// horizontal) and the synthesis that undoes them (each level horizontal,
// then vertical) back to the tile-component's region.
RefBands<int64_t> RefAnalyse53(const RefPlane<int64_t>& image, int levels);
RefPlane<int64_t> RefSynthesise53(const RefBands<int64_t>& bands, const RefRegion& component);
RefPlane<double> RefSynthesise97(const RefBands<double>& bands, const RefRegion& component);

}  // namespace kqtest
