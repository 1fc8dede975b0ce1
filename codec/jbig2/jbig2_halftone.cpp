#include "codec/jbig2/jbig2_halftone.h"

#include <algorithm>

#include "base/codec_limits.h"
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

class HalftoneRegion {
 public:
  HalftoneRegion(const Jbig2HalftoneParams& params, Jbig2MqDecoder* decoder,
                 Jbig2ArithContext* contexts, Jbig2Stream* stream)
      : p_(params), mq_(decoder), contexts_(contexts), stream_(stream) {}

  ~HalftoneRegion() {
    Jbig2Bitmap::Release(skip_);
    Jbig2Bitmap::Release(plane_above_);
    p_.allocator->Free(grey_);
    p_.document->Unreserve(reserved_);
  }

  Jbig2Bitmap* Run() {
    const uint64_t cells = uint64_t{p_.grid_width} * p_.grid_height;
    // Each cell composes a whole pattern: a grid of more cells than the
    // region has pixels only multiplies work, whatever it would draw.
    if (cells > uint64_t{p_.width} * p_.height) return nullptr;
    uint64_t grey_bytes = 0, plane_bytes = 0;
    if (!MultiplyWithinLimit(cells, 4, &grey_bytes) ||
        Jbig2Bitmap::DataSize(p_.grid_width, p_.grid_height, &plane_bytes) != kJbig2Ok ||
        !Reserve(grey_bytes + 3 * plane_bytes))
      return nullptr;
    grey_ = static_cast<uint32_t*>(p_.allocator->Alloc(size_t(grey_bytes ? grey_bytes : 1)));
    if (!grey_) return nullptr;
    for (uint64_t i = 0; i < cells; i++) grey_[i] = 0;
    if (p_.enable_skip && !BuildSkip()) return nullptr;
    if (!DecodeGreyValues()) return nullptr;
    Jbig2Bitmap* region = Jbig2Bitmap::Create(p_.allocator, p_.width, p_.height);
    if (!region) return nullptr;
    region->Fill(int(p_.default_pixel));
    // A grid lays its patterns side by side, overlapping a little at most;
    // patterns piled on the same pixels many times over would only multiply
    // work, so the pixels they cover are bounded.
    const uint64_t coverage_limit = kMaxCoverage * p_.width * p_.height;
    uint64_t covered = 0;
    for (uint32_t mg = 0; mg < p_.grid_height; mg++) {
      for (uint32_t ng = 0; ng < p_.grid_width; ng++) {
        const uint32_t value = grey_[uint64_t{mg} * p_.grid_width + ng];
        if (value >= p_.num_patterns) continue;  // no such pattern: the cell stays as it is
        int64_t x = 0, y = 0;
        CellPosition(mg, ng, &x, &y);
        covered += CoveredPixels(*p_.patterns[value], x, y);
        if (covered > coverage_limit) {
          Jbig2Bitmap::Release(region);
          return nullptr;
        }
        p_.patterns[value]->ComposeOnto(region, x, y, p_.combination_operator);
      }
    }
    return region;
  }

 private:
  bool Reserve(uint64_t bytes) {
    if (!p_.document->Reserve(bytes)) return false;
    reserved_ += bytes;
    return true;
  }

  // Pixels of the region a pattern placed at (x, y) covers.
  uint64_t CoveredPixels(const Jbig2Bitmap& pattern, int64_t x, int64_t y) const {
    const int64_t width = std::min<int64_t>(x + pattern.width, p_.width) - std::max<int64_t>(x, 0);
    const int64_t height =
        std::min<int64_t>(y + pattern.height, p_.height) - std::max<int64_t>(y, 0);
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
  }

  // 64-bit: the stream's grid values may sum past int32.
  void CellPosition(uint32_t mg, uint32_t ng, int64_t* x, int64_t* y) const {
    const int64_t gx = p_.grid_x + int64_t{mg} * p_.vector_y + int64_t{ng} * p_.vector_x;
    const int64_t gy = p_.grid_y + int64_t{mg} * p_.vector_x - int64_t{ng} * p_.vector_y;
    *x = gx >= 0 ? gx >> 8 : -((-gx + 255) >> 8);
    *y = gy >= 0 ? gy >> 8 : -((-gy + 255) >> 8);
  }

  bool BuildSkip() {
    skip_ = Jbig2Bitmap::Create(p_.allocator, p_.grid_width, p_.grid_height);
    if (!skip_) return false;
    skip_->Fill(0);
    const int64_t pattern_width = p_.patterns[0]->width, pattern_height = p_.patterns[0]->height;
    for (uint32_t mg = 0; mg < p_.grid_height; mg++) {
      for (uint32_t ng = 0; ng < p_.grid_width; ng++) {
        int64_t x = 0, y = 0;
        CellPosition(mg, ng, &x, &y);
        const bool outside = x + pattern_width <= 0 || x >= int64_t{p_.width} ||
                             y + pattern_height <= 0 || y >= int64_t{p_.height};
        skip_->SetPixel(ng, mg, outside ? 1 : 0);
      }
    }
    return true;
  }

  // Bit planes from the most significant down, each Gray-decoded against
  // the one above.
  bool DecodeGreyValues() {
    uint32_t planes = 1;
    while (planes < 32 && (uint64_t{1} << planes) < p_.num_patterns) planes++;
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
    for (uint32_t j = planes; j-- > 0;) {
      Jbig2Bitmap* plane = DecodeGeneric(generic, mq_, contexts_, stream_);
      if (!plane) return false;
      if (p_.mmr) stream_->Advance(3);
      if (plane_above_ && plane->data) {
        const uint64_t bytes = uint64_t(plane->stride) * uint64_t(plane->height);
        for (uint64_t i = 0; i < bytes; i++) plane->data[i] ^= plane_above_->data[i];
      }
      if (plane->data) AddPlane(*plane, j);
      Jbig2Bitmap::Release(plane_above_);
      plane_above_ = plane;
    }
    return true;
  }

  // Adds the bits of a grid-sized plane as bit j of the grey values.
  void AddPlane(const Jbig2Bitmap& plane, uint32_t j) {
    // Locals: the stores to the values could otherwise alias the sizes.
    const uint32_t width = p_.grid_width, height = p_.grid_height;
    for (uint32_t mg = 0; mg < height; mg++) {
      const uint8_t* row = plane.Row(int32_t(mg));
      uint32_t* values = grey_ + uint64_t{mg} * width;
      for (uint32_t ng = 0; ng < width; ng++)
        values[ng] |= uint32_t((row[ng >> 3] >> (7 - (ng & 7))) & 1) << j;
    }
  }

  const Jbig2HalftoneParams& p_;
  Jbig2MqDecoder* mq_;
  Jbig2ArithContext* contexts_;
  Jbig2Stream* stream_;
  Jbig2Bitmap* skip_ = nullptr;
  Jbig2Bitmap* plane_above_ = nullptr;
  uint32_t* grey_ = nullptr;
  uint64_t reserved_ = 0;
};

}  // namespace

Jbig2Bitmap* Jbig2DecodeHalftoneRegion(const Jbig2HalftoneParams& params, Jbig2MqDecoder* decoder,
                                       Jbig2ArithContext* contexts, Jbig2Stream* stream) {
  return HalftoneRegion(params, decoder, contexts, stream).Run();
}
