#include "codec/jbig2/jbig2_halftone.h"

#include <algorithm>

#include "codec/fax_lines.h"
#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"

void Jbig2PatternDictionary::Destroy(Jbig2PatternDictionary* dictionary) {
  if (!dictionary) return;
  Jbig2Allocator* allocator = dictionary->allocator;
  if (dictionary->patterns) {
    for (uint32_t i = 0; i < dictionary->count; i++) Jbig2Bitmap::Release(dictionary->patterns[i]);
  }
  allocator->Free(dictionary->patterns);
  Jbig2Delete(allocator, dictionary);
}

namespace {

// One generic region, arithmetic or MMR; an MMR region leaves the stream
// at the next byte.
Jbig2Bitmap* DecodeGeneric(const Jbig2GenericRegionParams& params, Jbig2MqDecoder* decoder,
                           Jbig2ArithContext* contexts, Jbig2Stream* stream) {
  if (!params.mmr) return Jbig2DecodeGenericRegion(params, decoder, contexts);
  Jbig2Bitmap* bitmap = Jbig2DecodeGenericRegionMmr(params, stream);
  stream->RoundUpBitOffset();
  return bitmap;
}

}  // namespace

Jbig2PatternDictionary* Jbig2DecodePatternDictionary(const Jbig2PatternDictionaryParams& params,
                                                     Jbig2MqDecoder* decoder,
                                                     Jbig2ArithContext* contexts,
                                                     Jbig2Stream* stream) {
  Jbig2Allocator* allocator = params.allocator;
  Jbig2PatternDictionary* dictionary = Jbig2New<Jbig2PatternDictionary>(allocator);
  if (!dictionary) return nullptr;
  dictionary->allocator = allocator;
  const uint32_t count = params.gray_max + 1;
  dictionary->patterns =
      static_cast<Jbig2Bitmap**>(allocator->Alloc(size_t(count) * sizeof(Jbig2Bitmap*)));
  if (!dictionary->patterns) {
    Jbig2PatternDictionary::Destroy(dictionary);
    return nullptr;
  }
  // All patterns side by side: at most 65536 × 255 pixels wide.
  Jbig2GenericRegionParams generic;
  generic.allocator = allocator;
  generic.mmr = params.mmr;
  generic.width = count * params.pattern_width;
  generic.height = params.pattern_height;
  generic.gb_template = params.gb_template;
  const int nominal[8] = {-int(params.pattern_width), 0, -3, -1, 2, -2, -2, -2};
  for (int i = 0; i < 8; i++) generic.at[i] = nominal[i];
  Jbig2Bitmap* collective = DecodeGeneric(generic, decoder, contexts, stream);
  if (!collective) {
    Jbig2PatternDictionary::Destroy(dictionary);
    return nullptr;
  }
  for (uint32_t g = 0; g < count; g++) {
    Jbig2Bitmap* pattern = collective->Extract(int64_t{g} * params.pattern_width, 0,
                                               params.pattern_width, params.pattern_height);
    if (!pattern) break;
    dictionary->patterns[dictionary->count++] = pattern;
  }
  Jbig2Bitmap::Release(collective);
  if (dictionary->count != count) {
    Jbig2PatternDictionary::Destroy(dictionary);
    return nullptr;
  }
  return dictionary;
}

namespace {

// How many times over the patterns may cover the region's pixels.
constexpr uint64_t kMaxCoverage = 16;

// The most bit planes a grey value takes: HNUMPATS is at most 65536.
constexpr uint32_t kMaxPlanes = 16;

// The grey-scale image is kept as its Gray-decoded bit planes, a cell's
// value gathered when its pattern is placed: at most two bytes a cell
// however many patterns there are, and only cells whose pattern reaches the
// region are ever looked at, so a grid may hold many more cells than the
// region has pixels.
class HalftoneRegion {
 public:
  HalftoneRegion(const Jbig2HalftoneParams& params, Jbig2MqDecoder* decoder,
                 Jbig2ArithContext* contexts, Jbig2Stream* stream)
      : p_(params), mq_(decoder), contexts_(contexts), stream_(stream) {}

  ~HalftoneRegion() {
    Jbig2Bitmap::Release(skip_);
    for (Jbig2Bitmap* plane : planes_) Jbig2Bitmap::Release(plane);
    p_.document->Unreserve(reserved_);
  }

  Jbig2Bitmap* Run() {
    while (plane_count_ < kMaxPlanes && (uint64_t{1} << plane_count_) < p_.num_patterns)
      plane_count_++;
    uint64_t plane_bytes = 0;
    if (Jbig2Bitmap::DataSize(p_.grid_width, p_.grid_height, &plane_bytes) != kJbig2Ok ||
        !Reserve((plane_count_ + (p_.enable_skip ? 1 : 0)) * plane_bytes))
      return nullptr;
    if (p_.enable_skip && !BuildSkip()) return nullptr;
    if (!DecodePlanes()) return nullptr;
    Jbig2Bitmap* region =
        p_.target ? p_.target : Jbig2Bitmap::Create(p_.allocator, p_.width, p_.height);
    if (!region) return nullptr;
    region->Fill(int(p_.default_pixel));
    if (!ComposeCells(region)) {
      if (region != p_.target) Jbig2Bitmap::Release(region);
      return nullptr;
    }
    return region;
  }

 private:
  bool Reserve(uint64_t bytes) {
    if (!p_.document->Reserve(bytes)) return false;
    reserved_ += bytes;
    return true;
  }

  // 64-bit: the stream's grid values may sum past int32.
  void CellPosition(uint32_t mg, uint32_t ng, int64_t* x, int64_t* y) const {
    const int64_t gx = p_.grid_x + int64_t{mg} * p_.vector_y + int64_t{ng} * p_.vector_x;
    const int64_t gy = p_.grid_y + int64_t{mg} * p_.vector_x - int64_t{ng} * p_.vector_y;
    *x = gx >= 0 ? gx >> 8 : -((-gx + 255) >> 8);
    *y = gy >= 0 ? gy >> 8 : -((-gy + 255) >> 8);
  }

  // The first grid column from which `holds` is true, given that it stays
  // true from there on (HGW when it never is).
  template <typename Holds>
  uint32_t FirstColumn(Holds holds) const {
    uint32_t low = 0, high = p_.grid_width;
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (holds(middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  // The columns first … end - 1 of grid row `mg` whose patterns reach the
  // region: x grows and y shrinks along a row, so they are one run.
  void ReachingColumns(uint32_t mg, uint32_t* first, uint32_t* end) const {
    const int64_t pattern_width = p_.patterns[0]->width, pattern_height = p_.patterns[0]->height;
    auto x_of = [&](uint32_t ng) {
      int64_t x = 0, y = 0;
      CellPosition(mg, ng, &x, &y);
      return x;
    };
    auto y_of = [&](uint32_t ng) {
      int64_t x = 0, y = 0;
      CellPosition(mg, ng, &x, &y);
      return y;
    };
    const uint32_t past_left =
        FirstColumn([&](uint32_t ng) { return x_of(ng) + pattern_width > 0; });
    const uint32_t past_right = FirstColumn([&](uint32_t ng) { return x_of(ng) >= p_.width; });
    const uint32_t above_top =
        FirstColumn([&](uint32_t ng) { return y_of(ng) + pattern_height <= 0; });
    const uint32_t below_bottom = FirstColumn([&](uint32_t ng) { return y_of(ng) < p_.height; });
    *first = std::max(past_left, below_bottom);
    *end = std::max(*first, std::min(past_right, above_top));
  }

  // HENABLESKIP: the cells whose patterns miss the region.
  bool BuildSkip() {
    skip_ = Jbig2Bitmap::Create(p_.allocator, p_.grid_width, p_.grid_height);
    if (!skip_) return false;
    skip_->Fill(1);
    if (!skip_->data) return true;
    for (uint32_t mg = 0; mg < p_.grid_height; mg++) {
      uint32_t first = 0, end = 0;
      ReachingColumns(mg, &first, &end);
      // A fax run clears its bits (in its 1 = white sense, makes them black).
      FaxFillRun(skip_->Row(int32_t(mg)), int32_t(p_.grid_width), int32_t(first), int32_t(end));
    }
    return true;
  }

  // Bit planes from the most significant down, each Gray-decoded against
  // the one above.
  bool DecodePlanes() {
    Jbig2GenericRegionParams generic;
    generic.allocator = p_.allocator;
    generic.mmr = p_.mmr;
    generic.width = p_.grid_width;
    generic.height = p_.grid_height;
    generic.gb_template = p_.gb_template;
    generic.use_skip = p_.enable_skip;
    generic.skip = skip_;
    const int nominal[8] = {p_.gb_template <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
    for (int i = 0; i < 8; i++) generic.at[i] = nominal[i];
    for (uint32_t j = plane_count_; j-- > 0;) {
      Jbig2Bitmap* plane = DecodeGeneric(generic, mq_, contexts_, stream_);
      if (!plane) return false;
      planes_[j] = plane;
      if (p_.mmr) stream_->Advance(3);
      const Jbig2Bitmap* above = j + 1 < plane_count_ ? planes_[j + 1] : nullptr;
      if (above && plane->data) {
        const uint64_t bytes = uint64_t(plane->stride) * uint64_t(plane->height);
        for (uint64_t i = 0; i < bytes; i++) plane->data[i] ^= above->data[i];
      }
    }
    return true;
  }

  uint32_t GreyValue(uint32_t mg, uint32_t ng) const {
    uint32_t value = 0;
    const int64_t offset = int64_t{mg} * planes_[0]->stride + (ng >> 3);
    const int shift = 7 - int(ng & 7);
    for (uint32_t j = 0; j < plane_count_; j++)
      value |= uint32_t((planes_[j]->data[offset] >> shift) & 1) << j;
    return value;
  }

  // Places the pattern of every cell that reaches the region.
  bool ComposeCells(Jbig2Bitmap* region) const {
    if (!planes_[0]->data) return true;  // a grid without cells
    // A grid lays its patterns side by side, overlapping a little at most;
    // patterns piled on the same pixels many times over would only multiply
    // work, so the pixels they cover are bounded.
    const uint64_t coverage_limit = kMaxCoverage * p_.width * p_.height;
    uint64_t covered = 0;
    for (uint32_t mg = 0; mg < p_.grid_height; mg++) {
      uint32_t first = 0, end = 0;
      ReachingColumns(mg, &first, &end);
      for (uint32_t ng = first; ng < end; ng++) {
        const uint32_t value = GreyValue(mg, ng);
        if (value >= p_.num_patterns) continue;  // no such pattern: the cell stays as it is
        const Jbig2Bitmap& pattern = *p_.patterns[value];
        int64_t x = 0, y = 0;
        CellPosition(mg, ng, &x, &y);
        covered += CoveredPixels(pattern, x, y);
        if (covered > coverage_limit) return false;
        pattern.ComposeOnto(region, x, y, p_.combination_operator);
      }
    }
    return true;
  }

  // Pixels of the region a pattern placed at (x, y) covers.
  uint64_t CoveredPixels(const Jbig2Bitmap& pattern, int64_t x, int64_t y) const {
    const int64_t width = std::min<int64_t>(x + pattern.width, p_.width) - std::max<int64_t>(x, 0);
    const int64_t height =
        std::min<int64_t>(y + pattern.height, p_.height) - std::max<int64_t>(y, 0);
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
  }

  const Jbig2HalftoneParams& p_;
  Jbig2MqDecoder* mq_;
  Jbig2ArithContext* contexts_;
  Jbig2Stream* stream_;
  uint32_t plane_count_ = 1;
  Jbig2Bitmap* planes_[kMaxPlanes] = {};
  Jbig2Bitmap* skip_ = nullptr;
  uint64_t reserved_ = 0;
};

}  // namespace

Jbig2Bitmap* Jbig2DecodeHalftoneRegion(const Jbig2HalftoneParams& params, Jbig2MqDecoder* decoder,
                                       Jbig2ArithContext* contexts, Jbig2Stream* stream) {
  return HalftoneRegion(params, decoder, contexts, stream).Run();
}
