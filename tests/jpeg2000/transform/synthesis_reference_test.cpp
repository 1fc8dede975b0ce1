// The synthesis held against a plain model of the transforms written from
// their definitions (reference_dwt.h), on tile-components that start at odd
// and even coordinates, are a few samples wide or high and have more levels
// than their size supports, so that subbands of one sample and empty ones
// occur. The model is first checked on its own; then the subbands the block
// decoders deliver from the independent encoder's code-streams are
// synthesised by both. Those subbands are noise, and need not be the
// transform of the encoder's source (it errs in the high-pass band of a
// level whose low-pass columns run out); any subbands serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/coding/block_sample_decoder.h"
#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/transform/dwt_synthesis.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/transform/reference_dwt.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_memory_source.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::RefBands;
using kqtest::RefPlane;
using kqtest::RefRegion;

std::vector<int64_t> RandomSignal(std::mt19937& rng, size_t size) {
  std::vector<int64_t> s(size);
  for (int64_t& v : s) v = int64_t(rng() % 512) - 256;
  return s;
}

// Worked by hand from the lifting formulas with the signal mirrored about
// its end samples.
TEST(J2kSynthesisReference, ModelFollowsWorkedExamples) {
  struct Case {
    int64_t first;
    std::vector<int64_t> x, y;
  };
  const Case cases[] = {
      {2, {7}, {7}},                // one sample at an even coordinate: low-pass, kept
      {3, {7}, {14}},               // at an odd one: high-pass, doubled
      {-3, {-7}, {-14}},            // likewise before the origin
      {0, {10, 20}, {15, 10}},      // low, high
      {1, {10, 20}, {-10, 15}},     // high, low
      {1, {1, 5, 3}, {-4, 4, -2}},  // high, low, high
      {4, {1, 5, 3}, {3, 3, 5}},    // low, high, low
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kqtest::RefAnalyse53(c.x, c.first), c.y) << "first " << c.first;
    EXPECT_EQ(kqtest::RefSynthesise53(c.y, c.first), c.x) << "first " << c.first;
  }
}

// The model's synthesis undoes its analysis for every start parity of
// every level, lengths 1 to 12 and up to 6 levels.
TEST(J2kSynthesisReference, ModelSynthesisUndoesAnalysis) {
  std::mt19937 rng(71);
  for (int64_t first = -3; first <= 4; ++first) {
    for (size_t size = 1; size <= 12; ++size) {
      const std::vector<int64_t> x = RandomSignal(rng, size);
      ASSERT_EQ(kqtest::RefSynthesise53(kqtest::RefAnalyse53(x, first), first), x)
          << "first " << first << ", " << size << " samples";
    }
  }
  for (int levels = 1; levels <= 6; ++levels) {
    for (int64_t x0 : {200, 201, 202, 203, 205, 207}) {
      for (int64_t width = 1; width <= 12; ++width) {
        const int64_t y0 = x0 + width % 4, height = 13 - width;
        RefPlane<int64_t> image(RefRegion{x0, y0, x0 + width, y0 + height});
        image.samples = RandomSignal(rng, image.samples.size());
        const RefBands<int64_t> bands = kqtest::RefAnalyse53(image, levels);
        ASSERT_EQ(kqtest::RefSynthesise53(bands, image.region).samples, image.samples)
            << width << "x" << height << " at " << x0 << "," << y0 << ", " << levels << " levels";
      }
    }
  }
}

RefRegion ToRef(const RegionDims& r) {
  return {r.pos.x, r.pos.y, int64_t(r.pos.x) + r.size.x, int64_t(r.pos.y) + r.size.y};
}

// Pulls every line of `engine` into `plane` as integers or as values.
template <typename T>
void PullPlane(pull_interface& engine, sample_line& line, RefPlane<T>& plane) {
  const RefRegion& r = plane.region;
  for (int64_t y = r.y0; y < r.y1; ++y) {
    engine.pull(line);
    for (int64_t x = r.x0; x < r.x1; ++x) {
      const int i = int(x - r.x0);
      T value;
      if (line.integers()) {
        value = T(line.sixteen_bit() ? line.words16()[i] : line.words32()[i]);
      } else {
        value = T(line.sixteen_bit() ? std::ldexp(double(line.words16()[i]), -13)
                                     : double(line.floats()[i]));
      }
      plane.at(x, y) = value;
    }
  }
}

// The first tile of a code-stream, open, with engines over its first
// component that fill planes of samples.
template <typename T>
class FirstTile {
 public:
  FirstTile(const std::string& codestream, bool sixteen_bit)
      : source_(codestream, true), sixteen_bit_(sixteen_bit) {
    stream_.open_input(&source_);
    RegionDims tiles;
    stream_.get_tile_range(tiles);
    tile_ = stream_.open_tile(tiles.pos);
  }
  ~FirstTile() {
    engines_.clear();
    if (tile_.exists()) tile_.close();
    stream_.close();
  }
  FirstTile(const FirstTile&) = delete;
  FirstTile& operator=(const FirstTile&) = delete;

  tile_component_handle component() const { return tile_.access_component(0); }
  sample_allocator* allocator() { return &allocator_; }
  void Add(pull_engine engine, RefPlane<T>* plane) {
    engines_.push_back({std::move(engine), sample_line(), plane});
    engines_.back().line.pre_create(&allocator_, int(plane->region.width()),
                                    component().get_reversible(), sixteen_bit_);
  }
  void PullAll() {
    allocator_.finish_reservations();
    for (Engine& e : engines_) {
      e.line.create();
      PullPlane(*e.engine, e.line, *e.plane);
    }
  }

 private:
  struct Engine {
    pull_engine engine;
    sample_line line;
    RefPlane<T>* plane;
  };
  kqtest::j2k_memory_source source_;
  j2k_codestream stream_;
  tile_handle tile_;
  sample_allocator allocator_;
  bool sixteen_bit_;
  std::vector<Engine> engines_;
};

// The subbands of the first tile's first component as its block decoders
// deliver them, and the region of that tile-component.
template <typename T>
RefBands<T> DecodedBands(const std::string& codestream, bool sixteen_bit, RefRegion& component) {
  RefBands<T> bands;
  FirstTile<T> tile(codestream, sixteen_bit);
  resolution_handle resolution = tile.component().access_resolution();
  component = ToRef(resolution.get_region());
  bands.high.resize(size_t(resolution.get_res_level()));
  for (; resolution.exists(); resolution = resolution.access_next()) {
    const int level = resolution.get_res_level();
    for (int b = level == 0 ? 0 : 1; b <= (level == 0 ? 0 : 3); ++b) {
      const subband_handle band = resolution.access_subband(b);
      RefPlane<T>& plane =
          level == 0 ? bands.low : bands.high[size_t(resolution.get_dwt_level() - 1)][b - 1];
      plane = RefPlane<T>(ToRef(band.get_band_region()));
      if (plane.samples.empty()) continue;
      tile.Add(make_engine<block_sample_decoder>(band, tile.allocator(), sixteen_bit, 1.0f),
               &plane);
    }
  }
  tile.PullAll();
  return bands;
}

// The first tile's first component as the decoder's synthesis rebuilds it.
template <typename T>
RefPlane<T> DecodedComponent(const std::string& codestream, bool sixteen_bit) {
  FirstTile<T> tile(codestream, sixteen_bit);
  const resolution_handle top = tile.component().access_resolution();
  RefPlane<T> plane(ToRef(top.get_region()));
  if (!plane.samples.empty()) {
    tile.Add(top.get_res_level() > 0
                 ? make_engine<dwt_synthesis>(top, tile.allocator(), sixteen_bit, 1.0f)
                 : make_engine<block_sample_decoder>(top.access_subband(0), tile.allocator(),
                                                     sixteen_bit, 1.0f),
             &plane);
  }
  tile.PullAll();
  return plane;
}

// A grey PGM of noise, so that every subband holds busy samples.
std::string WriteNoise(const kqtest::TempDir& dir, int width, int height, std::mt19937& rng) {
  std::string data = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i) data.push_back(char(rng() % 256));
  const std::string path = dir.Join("noise.pgm");
  kqtest::WriteFileBytes(path, data);
  return path;
}

struct Geometry {
  int width, height, x0, y0, levels;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x0) +
           "," + std::to_string(y0) + ", " + std::to_string(levels) + " levels";
  }
};

// Narrow columns and short rows at every start parity of the first three
// levels, up to 6 levels; the encoder refuses some, which are left out.
std::vector<Geometry> NarrowGeometries() {
  std::vector<Geometry> shapes;
  for (int levels = 1; levels <= 6; ++levels) {
    for (int start = 200; start < 208; ++start) {
      for (int size = 1; size <= 12; ++size) {
        const int other_start = start + size % 3;
        shapes.push_back({size, 37, start, other_start, levels});
        shapes.push_back({37, size, other_start, start, levels});
      }
    }
  }
  return shapes;
}

std::string Compress(const kqtest::TempDir& dir, const Geometry& g, bool irreversible,
                     std::mt19937& rng) {
  const std::string input = WriteNoise(dir, g.width, g.height, rng);
  std::vector<std::string> options = {"-d", std::to_string(g.x0) + "," + std::to_string(g.y0), "-n",
                                      std::to_string(g.levels + 1)};  // resolutions
  if (irreversible) options.push_back("-I");
  try {
    return kqtest::OpjCompress(dir, input, options);
  } catch (const std::runtime_error&) {
    return "";
  }
}

// Empty regions are alike wherever they stand.
bool SameRegion(const RefRegion& a, const RefRegion& b) {
  if (a.width() == 0 || a.height() == 0) return b.width() == 0 || b.height() == 0;
  return a.x0 == b.x0 && a.y0 == b.y0 && a.width() == b.width() && a.height() == b.height();
}

// Exact on the reversible path, in 32-bit and 16-bit lines; the subband
// regions are the model's too.
TEST(J2kSynthesisReference, ReversibleSynthesisOfNarrowComponents) {
  kqtest::TempDir dir;
  std::mt19937 rng(201);
  int compared = 0;
  for (const Geometry& g : NarrowGeometries()) {
    const std::string codestream = Compress(dir, g, false, rng);
    if (codestream.empty()) continue;
    for (bool sixteen_bit : {false, true}) {
      SCOPED_TRACE(g.Name() + (sixteen_bit ? ", 16-bit lines" : ", 32-bit lines"));
      RefRegion component;
      const RefBands<int64_t> bands = DecodedBands<int64_t>(codestream, sixteen_bit, component);
      ASSERT_EQ(int(bands.high.size()), g.levels);
      for (int level = 1; level <= g.levels; ++level) {
        for (int b = 0; b < 3; ++b) {
          ASSERT_TRUE(SameRegion(bands.high[size_t(level - 1)][size_t(b)].region,
                                 kqtest::RefBandRegion(component, level, b != 1, b != 0)))
              << "band " << b + 1 << " of level " << level;
        }
      }
      ASSERT_TRUE(
          SameRegion(bands.low.region, kqtest::RefBandRegion(component, g.levels, false, false)));
      const RefPlane<int64_t> expected = kqtest::RefSynthesise53(bands, component);
      const RefPlane<int64_t> got = DecodedComponent<int64_t>(codestream, sixteen_bit);
      ASSERT_EQ(got.samples.size(), expected.samples.size());
      for (int64_t y = component.y0; y < component.y1; ++y) {
        for (int64_t x = component.x0; x < component.x1; ++x) {
          ASSERT_EQ(got.at(x, y), expected.at(x, y)) << "at " << x << "," << y;
        }
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 1900);
}

// The irreversible path on the same shapes: within the rounding of each
// line form, so that no gross fault hides there.
TEST(J2kSynthesisReference, IrreversibleSynthesisOfNarrowComponents) {
  kqtest::TempDir dir;
  std::mt19937 rng(97);
  int compared = 0;
  for (const Geometry& g : NarrowGeometries()) {
    const std::string codestream = Compress(dir, g, true, rng);
    if (codestream.empty()) continue;
    for (bool sixteen_bit : {false, true}) {
      SCOPED_TRACE(g.Name() + (sixteen_bit ? ", 16-bit lines" : ", 32-bit lines"));
      RefRegion component;
      RefBands<double> bands = DecodedBands<double>(codestream, sixteen_bit, component);
      // The decoder holds high-pass samples at unit gain at the Nyquist
      // frequency; the definitions at twice that.
      for (auto& level : bands.high) {
        for (int b = 0; b < 3; ++b) {
          for (double& v : level[size_t(b)].samples) v *= b == 2 ? 4 : 2;
        }
      }
      const RefPlane<double> expected = kqtest::RefSynthesise97(bands, component);
      const RefPlane<double> got = DecodedComponent<double>(codestream, sixteen_bit);
      ASSERT_EQ(got.samples.size(), expected.samples.size());
      double peak = 0;
      for (size_t i = 0; i < got.samples.size(); ++i) {
        peak = std::max(peak, std::fabs(got.samples[i] - expected.samples[i]));
      }
      // Single precision; 16-bit fixed point to two steps of 8 bits.
      EXPECT_LE(peak, sixteen_bit ? 1.0 / 128 : 1e-5);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1900);
}

}  // namespace
