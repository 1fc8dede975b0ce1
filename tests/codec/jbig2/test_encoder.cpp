#include "tests/codec/jbig2/test_encoder.h"

#include <algorithm>

namespace kqtest {

namespace {

// T.88 Table E.1, kept here apart from the decoder's copy.
struct QeEntry {
  uint16_t qe;
  uint8_t nmps, nlps, switch_mps;
};
constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

}  // namespace

MqEncoder::MqEncoder(size_t contexts) : states_(contexts), out_(1, 0) {}

void MqEncoder::ResetContexts(size_t contexts) { states_.assign(contexts, State()); }

void MqEncoder::CopyContextsFrom(const MqEncoder& other, size_t count) {
  std::copy(other.states_.begin(), other.states_.begin() + long(count), states_.begin());
}

void MqEncoder::Restart() {
  out_.assign(1, 0);
  a_ = 0x8000;
  c_ = 0;
  ct_ = 12;
}

void MqEncoder::Encode(size_t context, int bit) {
  State& state = states_.at(context);
  const QeEntry& entry = kQe[state.index];
  a_ -= entry.qe;
  if (bit == state.mps) {
    if (a_ & 0x8000) {
      c_ += entry.qe;
      return;
    }
    if (a_ < entry.qe) {
      a_ = entry.qe;
    } else {
      c_ += entry.qe;
    }
    state.index = entry.nmps;
  } else {
    if (a_ < entry.qe) {
      c_ += entry.qe;
    } else {
      a_ = entry.qe;
    }
    if (entry.switch_mps) state.mps = uint8_t(1 - state.mps);
    state.index = entry.nlps;
  }
  RenormE();
}

void MqEncoder::RenormE() {
  do {
    a_ <<= 1;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while (!(a_ & 0x8000));
}

void MqEncoder::ByteOut() {
  if (out_.back() == 0xFF) {
    out_.push_back(uint8_t(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
    return;
  }
  if (c_ < 0x8000000) {
    out_.push_back(uint8_t(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
    return;
  }
  out_.back()++;
  if (out_.back() == 0xFF) {
    c_ &= 0x7FFFFFF;
    out_.push_back(uint8_t(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  } else {
    out_.push_back(uint8_t(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }
}

std::vector<uint8_t> MqEncoder::Finish(bool marker) {
  const uint32_t temp = c_ + a_;
  c_ |= 0xFFFF;
  if (c_ >= temp) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  std::vector<uint8_t> bytes(out_.begin() + 1, out_.end());
  if (marker) {
    if (bytes.empty() || bytes.back() != 0xFF) bytes.push_back(0xFF);
    bytes.push_back(0xAC);
  }
  return bytes;
}

void IntEncoder::Bit(int bit) {
  mq_->Encode(base_ + prev_, bit);
  prev_ = prev_ < 256 ? (prev_ << 1 | uint32_t(bit)) : (((prev_ << 1 | uint32_t(bit)) & 511) | 256);
}

void IntEncoder::Encode(int64_t value) {
  struct Range {
    int prefix_ones;
    int bits;
    int64_t offset;
  };
  static constexpr Range kRanges[] = {{0, 2, 0},  {1, 4, 4},    {2, 6, 20},
                                      {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
  prev_ = 1;
  const int64_t magnitude = value < 0 ? -value : value;
  Bit(value < 0 ? 1 : 0);
  int range = 0;
  while (range < 5 && magnitude >= kRanges[range + 1].offset) range++;
  for (int i = 0; i < kRanges[range].prefix_ones; i++) Bit(1);
  if (range < 5) Bit(0);
  const int64_t rest = magnitude - kRanges[range].offset;
  for (int i = kRanges[range].bits - 1; i >= 0; i--) Bit(int((rest >> i) & 1));
}

void IntEncoder::EncodeOob() {
  prev_ = 1;
  Bit(1);
  Bit(0);
  Bit(0);
  Bit(0);
}

void EncodeIaid(MqEncoder* mq, size_t context_base, int code_length, uint32_t value) {
  uint32_t prev = 1;
  for (int i = code_length - 1; i >= 0; i--) {
    const int bit = int((value >> i) & 1);
    mq->Encode(context_base + prev, bit);
    prev = prev << 1 | uint32_t(bit);
  }
}

namespace {

struct Neighbour {
  int dx, dy;
};
constexpr Neighbour kAt = {99, 99};

// The pixels of each generic template (T.88 Figures 3 to 6), context bit 0
// first; kAt stands for the next adaptive pixel.
const std::vector<Neighbour>& GenericTemplate(int gb_template) {
  // clang-format off
  static const std::vector<Neighbour> kTemplates[4] = {
      {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, kAt, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1},
       kAt, kAt, {1, -2}, {0, -2}, {-1, -2}, kAt},
      {{-1, 0}, {-2, 0}, {-3, 0}, kAt, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {2, -2},
       {1, -2}, {0, -2}, {-1, -2}},
      {{-1, 0}, {-2, 0}, kAt, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}},
      {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, kAt, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}},
  };
  // clang-format on
  return kTemplates[gb_template];
}
// The context of the typical-prediction bit of each template (T.88
// Figures 8 to 11) in that order.
constexpr uint32_t kGenericSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

bool RowsEqual(const TestBitmap& image, int y, int above) {
  for (int x = 0; x < image.width; x++) {
    if (image.Get(x, y) != image.Get(x, above)) return false;
  }
  return true;
}

}  // namespace

GenericOptions NominalGeneric(int gb_template, bool typical_prediction) {
  GenericOptions options;
  options.gb_template = gb_template;
  options.typical_prediction = typical_prediction;
  if (gb_template != 0) {
    options.at[0] = gb_template == 1 ? 3 : 2;
    options.at[1] = -1;
  }
  return options;
}

size_t GenericContextCount(int gb_template) {
  return gb_template == 0 ? 65536 : gb_template == 1 ? 8192 : 1024;
}

void EncodeGenericRegion(MqEncoder* mq, const TestBitmap& image, const GenericOptions& options,
                         size_t context_base) {
  const auto& pixels = GenericTemplate(options.gb_template);
  int ltp = 0;
  for (int y = 0; y < image.height; y++) {
    if (options.typical_prediction) {
      const int typical = RowsEqual(image, y, y - 1) ? 1 : 0;
      mq->Encode(context_base + kGenericSltp[options.gb_template], typical ^ ltp);
      ltp = typical;
      if (ltp) continue;
    }
    for (int x = 0; x < image.width; x++) {
      if (options.skip && options.skip->Get(x, y)) continue;
      uint32_t context = 0;
      int next_at = 0;
      for (size_t i = 0; i < pixels.size(); i++) {
        Neighbour n = pixels[i];
        if (n.dx == kAt.dx) {
          n = {options.at[next_at * 2], options.at[next_at * 2 + 1]};
          next_at++;
        }
        context |= uint32_t(image.Get(x + n.dx, y + n.dy)) << i;
      }
      mq->Encode(context_base + context, image.Get(x, y));
    }
  }
}

std::vector<uint8_t> EncodeGeneric(const TestBitmap& image, const GenericOptions& options,
                                   bool marker) {
  MqEncoder mq(GenericContextCount(options.gb_template));
  EncodeGenericRegion(&mq, image, options);
  return mq.Finish(marker);
}

namespace {

enum Plane { kOut, kRef };
struct RefNeighbour {
  Plane plane;
  int dx, dy;
  int at;  // GRAT pair replacing the offset, or -1
};
// T.88 Figures 12 and 13, context bit 0 first.
const std::vector<RefNeighbour>& RefinementTemplate(int gr_template) {
  // clang-format off
  static const std::vector<RefNeighbour> kTemplates[2] = {
      {{kRef, 1, 1, -1}, {kRef, 0, 1, -1}, {kRef, -1, 1, -1}, {kRef, 1, 0, -1}, {kRef, 0, 0, -1},
       {kRef, -1, 0, -1}, {kRef, 1, -1, -1}, {kRef, 0, -1, -1}, {kRef, 0, 0, 1}, {kOut, -1, 0, -1},
       {kOut, 1, -1, -1}, {kOut, 0, -1, -1}, {kOut, 0, 0, 0}},
      {{kRef, 0, -1, -1}, {kRef, 1, 1, -1}, {kRef, 0, 1, -1}, {kRef, 1, 0, -1}, {kRef, 0, 0, -1},
       {kRef, -1, 0, -1}, {kOut, -1, 0, -1}, {kOut, 1, -1, -1}, {kOut, 0, -1, -1},
       {kOut, -1, -1, -1}},
  };
  // clang-format on
  return kTemplates[gr_template];
}
constexpr uint32_t kRefinementSltp[2] = {0x0010, 0x0008};

bool Uniform(const TestBitmap& reference, int rx, int ry, int* value) {
  *value = reference.Get(rx - 1, ry - 1);
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      if (reference.Get(rx + dx, ry + dy) != *value) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeRefinement(const TestBitmap& image, const TestBitmap& reference,
                                      const RefinementOptions& options, bool marker) {
  MqEncoder mq(RefinementContextCount(options.gr_template));
  EncodeRefinementRegion(&mq, image, reference, options, 0);
  return mq.Finish(marker);
}

size_t RefinementContextCount(int gr_template) { return gr_template == 0 ? 8192 : 1024; }

void EncodeRefinementRegion(MqEncoder* mq, const TestBitmap& image, const TestBitmap& reference,
                            const RefinementOptions& options, size_t context_base) {
  const auto& pixels = RefinementTemplate(options.gr_template);
  int ltp = 0;
  for (int y = 0; y < image.height; y++) {
    const int ry = y - options.dy;
    if (options.typical_prediction) {
      int typical = 1;
      for (int x = 0; x < image.width && typical; x++) {
        int value = 0;
        if (Uniform(reference, x - options.dx, ry, &value) && value != image.Get(x, y)) typical = 0;
      }
      mq->Encode(context_base + kRefinementSltp[options.gr_template], typical ^ ltp);
      ltp = typical;
    }
    for (int x = 0; x < image.width; x++) {
      const int rx = x - options.dx;
      int value = 0;
      if (ltp && Uniform(reference, rx, ry, &value)) continue;
      uint32_t context = 0;
      for (size_t i = 0; i < pixels.size(); i++) {
        const RefNeighbour& n = pixels[i];
        const int dx = n.at >= 0 ? options.at[n.at * 2] : n.dx;
        const int dy = n.at >= 0 ? options.at[n.at * 2 + 1] : n.dy;
        const int bit =
            n.plane == kOut ? image.Get(x + dx, y + dy) : reference.Get(rx + dx, ry + dy);
        context |= uint32_t(bit) << i;
      }
      mq->Encode(context_base + context, image.Get(x, y));
    }
  }
}

}  // namespace kqtest
