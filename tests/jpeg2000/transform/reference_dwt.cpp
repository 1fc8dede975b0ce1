/*
 * Computes the 5/3 and 9/7 wavelet transforms by plain lifting on a mirrored copy of each line. A
 * line is extended at both ends, lifted in place one parity at a time and cut back to its length.
 * The plane versions run a line transform over rows and columns, moving samples between the
 * interleaved plane and its bands by the parity of their coordinates. Coordinates are absolute
 * throughout, so a region's start decides which samples are low-pass, and it must be passed along
 * with the data.
 */
#include "tests/jpeg2000/transform/reference_dwt.h"

#include <algorithm>
#include <functional>

namespace kqtest {

namespace {

// C++ division drops the fraction towards zero, so a negative inexact quotient is lowered by one:
// -3 / 2 gives -1, corrected to -2. The lifting formulas and the band coordinates both need the
// floor.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Negating twice turns the floor into a ceiling: 3 over 2 is -(-2) = 2.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Where coordinate i of the signal over [i0, i1) extended by whole-sample
// symmetry takes its value from.
int64_t Mirror(int64_t i, int64_t i0, int64_t i1) {
  // A lone sample would make the period 0 and the remainder below undefined.
  if (i1 - i0 == 1) return i0;
  const int64_t period = 2 * (i1 - i0 - 1);
  int64_t m = (i - i0) % period;
  if (m < 0) m += period;
  // The end samples are not repeated. Over [0, 4) the period is 6, so -1 has remainder 5 and folds
  // to 1, and 4 folds to 2. The remainder also serves signals shorter than the margin, which fold
  // several times.
  return i0 + std::min(m, period - m);
}

// How far beyond each end the extended signal reaches: enough for the
// longest kernel's steps.
constexpr int64_t kMargin = 6;

// The signal over [first - kMargin, first + size + kMargin), extended.
template <typename T>
std::vector<T> Extend(const std::vector<T>& s, int64_t first) {
  // The signal must not be empty; the line transforms return before calling here when it is.
  const int64_t end = first + int64_t(s.size());
  std::vector<T> e(s.size() + 2 * kMargin);
  for (int64_t i = first - kMargin; i < end + kMargin; ++i) {
    e[size_t(i - first + kMargin)] = s[size_t(Mirror(i, first, end) - first)];
  }
  return e;
}

// One lifting step on the extended signal `e` (whose index 0 stands at
// coordinate `origin`): every sample at a coordinate of `parity` with both
// neighbours inside takes `update(sample, left, right)`.
template <typename T>
void Lift(std::vector<T>& e, int64_t origin, int parity, const std::function<T(T, T, T)>& update) {
  // The outermost samples lack a neighbour and stay as they were, so each step lets wrong values
  // creep one place further in. The four steps of the 9/7 kernel reach less far than the margin of
  // 6, and the inner samples stay exact.
  for (size_t k = 1; k + 1 < e.size(); ++k) {
    const int64_t i = origin + int64_t(k);
    // The added 2 handles coordinates before the origin: -3 % 2 is -1, which becomes 1. Updating
    // in place is sound because the neighbours have the other parity and do not change in this
    // step.
    if (((i % 2) + 2) % 2 == parity) e[k] = update(e[k], e[k - 1], e[k + 1]);
  }
}

template <typename T>
std::vector<T> Inner(const std::vector<T>& e, size_t size) {
  return std::vector<T>(e.begin() + kMargin, e.begin() + kMargin + int64_t(size));
}

// Compared with 0 and not 1, since a negative odd number leaves -1.
bool IsOdd(int64_t i) { return (i % 2) != 0; }

// The 1-D transform of every row (`across`) or of every column of the plane.
template <typename T>
void TransformLines(RefPlane<T>& p, bool across,
                    std::vector<T> (*transform)(const std::vector<T>&, int64_t)) {
  const RefRegion& r = p.region;
  const int64_t lines = across ? r.height() : r.width();
  const int64_t length = across ? r.width() : r.height();
  const int64_t start = across ? r.x0 : r.y0;
  auto sample = [&](int64_t line, int64_t i) -> T& {
    return across ? p.at(r.x0 + i, r.y0 + line) : p.at(r.x0 + line, r.y0 + i);
  };
  std::vector<T> values(static_cast<size_t>(length));
  for (int64_t line = 0; line < lines; ++line) {
    for (int64_t i = 0; i < length; ++i) values[size_t(i)] = sample(line, i);
    // The line's absolute start goes along, as its parity decides which samples are low-pass. The
    // result must have the same length.
    values = transform(values, start);
    for (int64_t i = 0; i < length; ++i) sample(line, i) = values[size_t(i)];
  }
}

// The band a sample of an interleaved plane belongs to, and its place there.
template <typename T>
T& BandSample(RefBands<T>& bands, int level, int64_t x, int64_t y) {
  // Odd x means high-pass across and odd y high-pass down, in the order HL, LH, HH. Sample (5, 4)
  // thus goes to HL at (2, 2).
  const bool hx = IsOdd(x), hy = IsOdd(y);
  RefPlane<T>& band = !hx && !hy ? bands.low : bands.high[size_t(level - 1)][hy ? (hx ? 2 : 1) : 0];
  return band.at(FloorDiv(x, 2), FloorDiv(y, 2));
}

template <typename T>
RefPlane<T> Synthesise(const RefBands<T>& bands, const RefRegion& component,
                       std::vector<T> (*transform)(const std::vector<T>&, int64_t)) {
  RefPlane<T> low = bands.low;
  for (int level = int(bands.high.size()); level >= 1; --level) {
    // The region comes from the component's own edges at each level, so at level 1 it is the
    // component itself.
    RefPlane<T> next(RefBandRegion(component, level - 1, false, false));
    const auto& high = bands.high[size_t(level - 1)];
    const RefRegion& r = next.region;
    for (int64_t y = r.y0; y < r.y1; ++y) {
      for (int64_t x = r.x0; x < r.x1; ++x) {
        const bool hx = IsOdd(x), hy = IsOdd(y);
        const RefPlane<T>& band = !hx && !hy ? low : high[hy ? (hx ? 2 : 1) : 0];
        next.at(x, y) = band.at(FloorDiv(x, 2), FloorDiv(y, 2));
      }
    }
    // Rows before columns, the reverse of the analysis. The 5/3 steps round, so swapping the two
    // would not restore the samples exactly.
    TransformLines(next, true, transform);
    TransformLines(next, false, transform);
    low = std::move(next);
  }
  return low;
}

}  // namespace

RefRegion RefBandRegion(const RefRegion& component, int level, bool high_x, bool high_y) {
  if (level == 0) return component;
  // A high-pass band is shifted by half the scale before rounding up. Columns 3 to 100 at level 1
  // give 2 to 50 for the low band and 1 to 50 for the high: 48 + 49 = 97 samples, none lost.
  const int64_t scale = int64_t(1) << level, half = scale / 2;
  const int64_t ox = high_x ? half : 0, oy = high_y ? half : 0;
  return {CeilDiv(component.x0 - ox, scale), CeilDiv(component.y0 - oy, scale),
          CeilDiv(component.x1 - ox, scale), CeilDiv(component.y1 - oy, scale)};
}

std::vector<int64_t> RefAnalyse53(const std::vector<int64_t>& x, int64_t first) {
  if (x.empty()) return x;
  if (x.size() == 1) return {IsOdd(first) ? 2 * x[0] : x[0]};
  std::vector<int64_t> e = Extend(x, first);
  const int64_t origin = first - kMargin;
  // Odd samples are predicted first, and the even ones are then updated from the new values. For
  // {10, 20} at 0: 20 - 10 = 10, then 10 + floor(22 / 4) = 15.
  Lift<int64_t>(e, origin, 1,
                [](int64_t s, int64_t l, int64_t r) { return s - FloorDiv(l + r, 2); });
  Lift<int64_t>(e, origin, 0,
                [](int64_t s, int64_t l, int64_t r) { return s + FloorDiv(l + r + 2, 4); });
  return Inner(e, x.size());
}

std::vector<int64_t> RefSynthesise53(const std::vector<int64_t>& y, int64_t first) {
  if (y.empty()) return y;
  // A lone high-pass sample is twice the signal's, so even; an odd one,
  // which only a faulty encoder writes, is rounded down as the steps round.
  if (y.size() == 1) return {IsOdd(first) ? FloorDiv(y[0], 2) : y[0]};
  std::vector<int64_t> e = Extend(y, first);
  const int64_t origin = first - kMargin;
  // The same steps undone in reverse order with the same floors, which makes the round trip exact:
  // {15, 10} gives 15 - 5 = 10, then 10 + 10 = 20.
  Lift<int64_t>(e, origin, 0,
                [](int64_t s, int64_t l, int64_t r) { return s - FloorDiv(l + r + 2, 4); });
  Lift<int64_t>(e, origin, 1,
                [](int64_t s, int64_t l, int64_t r) { return s + FloorDiv(l + r, 2); });
  return Inner(e, y.size());
}

std::vector<double> RefSynthesise97(const std::vector<double>& y, int64_t first) {
  if (y.empty()) return y;
  if (y.size() == 1) return {IsOdd(first) ? y[0] / 2 : y[0]};
  constexpr double kAlpha = -1.586134342059924, kBeta = -0.052980118572961,
                   kGamma = 0.882911075530934, kDelta = 0.443506852043971, kK = 1.230174104914001;
  std::vector<double> e = Extend(y, first);
  const int64_t origin = first - kMargin;
  // Scaling precedes the lifting and covers the margins too, since the steps read them. High-pass
  // samples are expected at the gain of these constants, so bands held at another gain must be
  // rescaled by the caller.
  for (size_t k = 0; k < e.size(); ++k) e[k] *= IsOdd(origin + int64_t(k)) ? 1 / kK : kK;
  auto step = [](double factor) {
    return [factor](double s, double l, double r) { return s - factor * (l + r); };
  };
  // The analysis steps in reverse, each subtracting what it added; even and odd samples take
  // turns.
  Lift<double>(e, origin, 0, step(kDelta));
  Lift<double>(e, origin, 1, step(kGamma));
  Lift<double>(e, origin, 0, step(kBeta));
  Lift<double>(e, origin, 1, step(kAlpha));
  return Inner(e, y.size());
}

RefBands<int64_t> RefAnalyse53(const RefPlane<int64_t>& image, int levels) {
  RefBands<int64_t> bands;
  bands.high.resize(size_t(levels));
  RefPlane<int64_t> low = image;
  for (int level = 1; level <= levels; ++level) {
    // The pointer type TransformLines expects selects the one-dimensional overload of this name.
    TransformLines(low, false, &RefAnalyse53);
    TransformLines(low, true, &RefAnalyse53);
    auto& high = bands.high[size_t(level - 1)];
    high[0] = RefPlane<int64_t>(RefBandRegion(image.region, level, true, false));
    high[1] = RefPlane<int64_t>(RefBandRegion(image.region, level, false, true));
    high[2] = RefPlane<int64_t>(RefBandRegion(image.region, level, true, true));
    // The four bands must have their regions before the loop below scatters samples into them.
    bands.low = RefPlane<int64_t>(RefBandRegion(image.region, level, false, false));
    const RefRegion r = low.region;
    for (int64_t y = r.y0; y < r.y1; ++y) {
      for (int64_t x = r.x0; x < r.x1; ++x) {
        BandSample(bands, level, x, y) = low.at(x, y);
      }
    }
    low = bands.low;
  }
  return bands;
}

RefPlane<int64_t> RefSynthesise53(const RefBands<int64_t>& bands, const RefRegion& component) {
  return Synthesise(bands, component, &RefSynthesise53);
}

RefPlane<double> RefSynthesise97(const RefBands<double>& bands, const RefRegion& component) {
  return Synthesise(bands, component, &RefSynthesise97);
}

}  // namespace kqtest
