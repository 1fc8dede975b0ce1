/*
 * Encodes bitmaps, integers and symbol IDs as JBIG2 arithmetic-coded data. Each procedure turns
 * its input into single bits and gives each bit, with a context number, to an MqEncoder, which
 * holds the adaptive states and the output. Several procedures can share one MqEncoder if their
 * context bases keep their ranges apart. The order of bits and contexts must mirror what a decoder
 * does, and Finish has to come last to flush the coder.
 */
#include "tests/codec/jbig2/test_encoder.h"

#include <algorithm>

namespace kqtest {

MqEncoder::MqEncoder(size_t contexts) : states_(contexts) {}

void MqEncoder::ResetContexts(size_t contexts) { states_.assign(contexts, MqCoderContext()); }

// Both encoders must already hold at least count contexts, as the copy does not resize. Only the
// adapted states move over, not the coder's output.
void MqEncoder::CopyContextsFrom(const MqEncoder& other, size_t count) {
  std::copy(other.states_.begin(), other.states_.begin() + long(count), states_.begin());
}

std::vector<uint8_t> MqEncoder::Finish(bool marker) {
  std::vector<uint8_t> bytes = coder_.Flush();
  if (marker) {
    // A final 0xFF from the flush doubles as the marker's first byte: 12 FF becomes 12 FF AC, and
    // so does a lone 12.
    if (bytes.empty() || bytes.back() != 0xFF) bytes.push_back(0xFF);
    bytes.push_back(0xAC);
  }
  return bytes;
}

void IntEncoder::Bit(int bit) {
  mq_->Encode(base_ + prev_, bit);
  // The leading one records how many bits came before. From 256 on only the last eight bits are
  // kept under a fixed top bit, so 257 followed by a 1 gives 259, and the context stays below 512.
  prev_ = prev_ < 256 ? (prev_ << 1 | uint32_t(bit)) : (((prev_ << 1 | uint32_t(bit)) & 511) | 256);
}

void IntEncoder::Encode(int64_t value) {
  struct Range {
    int prefix_ones;
    int bits;
    int64_t offset;
  };
  // Each range starts where the one before ends, for example 20 + 64 = 84. The value 25 is coded
  // as sign 0, prefix 110, then 5 in six bits, 000101.
  static constexpr Range kRanges[] = {{0, 2, 0},  {1, 4, 4},    {2, 6, 20},
                                      {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
  // Every value starts from the same context, whatever was coded before it.
  prev_ = 1;
  const int64_t magnitude = value < 0 ? -value : value;
  Bit(value < 0 ? 1 : 0);
  int range = 0;
  while (range < 5 && magnitude >= kRanges[range + 1].offset) range++;
  for (int i = 0; i < kRanges[range].prefix_ones; i++) Bit(1);
  // The last range needs no closing zero, since five ones already single it out.
  if (range < 5) Bit(0);
  const int64_t rest = magnitude - kRanges[range].offset;
  for (int i = kRanges[range].bits - 1; i >= 0; i--) Bit(int((rest >> i) & 1));
}

// Codes minus zero: sign 1, prefix 0, then two zero bits. Encode gives zero the sign 0, so no
// number collides with it.
void IntEncoder::EncodeOob() {
  prev_ = 1;
  Bit(1);
  Bit(0);
  Bit(0);
  Bit(0);
}

// Takes 2^code_length contexts from the base on. Value 5 in three bits codes 1, 0, 1 in contexts
// 1, 3 and 6. A length of 0 codes nothing, and value bits above the length are dropped.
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
// No fixed neighbour lies this far off, so dx alone tells the placeholder apart.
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

// For the first row, above is -1 and reads as 0, so an all-white first row counts as a repeat.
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
  // Template 0 keeps the four default pairs; the others have one adaptive pixel and read only the
  // first pair.
  if (gb_template != 0) {
    options.at[0] = gb_template == 1 ? 3 : 2;
    options.at[1] = -1;
  }
  return options;
}

// One context for each value of the template's 16, 13 or 10 bits.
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
      // The coded bit says whether the state changed: rows that are typical, typical, not typical
      // give 1, 0, 1. A typical row ends here, as the decoder copies the row above.
      mq->Encode(context_base + kGenericSltp[options.gb_template], typical ^ ltp);
      ltp = typical;
      if (ltp) continue;
    }
    for (int x = 0; x < image.width; x++) {
      // T.88 decodes skipped pixels as 0, so the image must hold 0 there or later contexts will
      // differ from the decoder's.
      if (options.skip && options.skip->Get(x, y)) continue;
      uint32_t context = 0;
      int next_at = 0;
      for (size_t i = 0; i < pixels.size(); i++) {
        // Placeholders use up the pairs in template order; in template 0 they fill context bits 4,
        // 10, 11 and 15. A pair must point to a pixel coded earlier, because image also holds
        // those the decoder does not know yet.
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

// kOut is the image being coded, kRef the bitmap it is refined from.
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

// True if the 3 by 3 block around the reference pixel has one value. Outside the reference counts
// as 0, and value means something only on a true result.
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
    // The reference is shifted by (dx, dy) in the image: with dy = 1, image row 5 looks at
    // reference row 4.
    const int ry = y - options.dy;
    if (options.typical_prediction) {
      int typical = 1;
      for (int x = 0; x < image.width && typical; x++) {
        int value = 0;
        // One pixel that differs from its uniform block makes the whole row not typical, since the
        // decoder would fill in the block's value.
        if (Uniform(reference, x - options.dx, ry, &value) && value != image.Get(x, y)) typical = 0;
      }
      mq->Encode(context_base + kRefinementSltp[options.gr_template], typical ^ ltp);
      ltp = typical;
    }
    for (int x = 0; x < image.width; x++) {
      const int rx = x - options.dx;
      int value = 0;
      // Unlike in a generic region, a typical row still codes the pixels whose reference block is
      // mixed.
      if (ltp && Uniform(reference, rx, ry, &value)) continue;
      uint32_t context = 0;
      for (size_t i = 0; i < pixels.size(); i++) {
        const RefNeighbour& n = pixels[i];
        // An adaptive pair replaces the offset but not the plane, so pair 0 reads the image and
        // pair 1 the reference. Template 1 uses neither.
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
