#include "codec/jbig2/jbig2_generic_region.h"

#include <algorithm>
#include <cstring>

#include "codec/fax_line_decoder.h"
#include "codec/jbig2/jbig2_row_window.h"

namespace {

struct Offset {
  int dx;
  int dy;
};

// The context bit order of each template, bit 0 first. Entries marked
// kAdaptive take the next AT pixel. This order decides which neighbourhood
// shares its context with the typical-prediction bit (kSltp).
constexpr Offset kAdaptive = {100, 100};
constexpr Offset kTemplate0[16] = {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  kAdaptive, {2, -1},
                                   {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, kAdaptive, kAdaptive,
                                   {1, -2}, {0, -2}, {-1, -2}, kAdaptive};
constexpr Offset kTemplate1[13] = {{-1, 0}, {-2, 0}, {-3, 0},  kAdaptive, {2, -1},
                                   {1, -1}, {0, -1}, {-1, -1}, {-2, -1},  {2, -2},
                                   {1, -2}, {0, -2}, {-1, -2}};
constexpr Offset kTemplate2[10] = {{-1, 0},  {-2, 0},  kAdaptive, {1, -1}, {0, -1},
                                   {-1, -1}, {-2, -1}, {1, -2},   {0, -2}, {-1, -2}};
constexpr Offset kTemplate3[10] = {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  kAdaptive,
                                   {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}};
struct TemplateShape {
  const Offset* pixels;
  int count;
  uint32_t sltp;
  int nominal_at[8];
  // The fast routine's registers: pixels of the current row, then of the
  // row above (ending `lead` right of x) and of the row above that.
  int current_bits;
  int lead1, width1;
  int lead2, width2;
};
constexpr TemplateShape kShapes[4] = {
    {kTemplate0, 16, 0x9B25, {3, -1, -3, -1, 2, -2, -2, -2}, 4, 3, 7, 2, 5},
    {kTemplate1, 13, 0x0795, {3, -1}, 3, 3, 6, 2, 4},
    {kTemplate2, 10, 0x00E5, {2, -1}, 2, 2, 5, 1, 3},
    {kTemplate3, 10, 0x0195, {2, -1}, 4, 2, 6, 0, 0},
};

// Offsets with the AT pixels put in.
void ResolveTemplate(const TemplateShape& shape, const int* at, Offset* out) {
  int next_at = 0;
  for (int i = 0; i < shape.count; i++) {
    const Offset& pixel = shape.pixels[i];
    out[i] = pixel.dx == kAdaptive.dx ? Offset{at[next_at * 2], at[next_at * 2 + 1]} : pixel;
    if (pixel.dx == kAdaptive.dx) next_at++;
  }
}

bool AtIsNominal(const TemplateShape& shape, const int* at) {
  const int used = shape.count == 16 ? 8 : 2;
  for (int i = 0; i < used; i++) {
    if (at[i] != shape.nominal_at[i]) return false;
  }
  return true;
}

// Every AT pixel lies where the fast routines can fetch it: in a row above,
// or left of x on the current row (the placements the standard allows).
bool AtIsCausal(const TemplateShape& shape, const int* at) {
  const int used = shape.count == 16 ? 4 : 1;
  for (int i = 0; i < used; i++) {
    if (at[2 * i + 1] > 0 || (at[2 * i + 1] == 0 && at[2 * i] >= 0)) return false;
  }
  return true;
}

// How many AT pixels a template has.
constexpr int AdaptiveCount(const TemplateShape& shape) {
  int count = 0;
  for (int i = 0; i < shape.count; i++) count += shape.pixels[i].dx == kAdaptive.dx;
  return count;
}

// The AT pixels of a fast routine when they are not at their nominal
// places. Each comes from its own row the way the fixed rows above do: a
// window over the row's words, offset by dx. One on the current row within
// the last 64 pixels, which are not stored yet, is taken from the register
// of pixels just decoded instead.
template <int kCount>
class MovedPixels {
 public:
  static constexpr int kRecentPixels = 64;

  // `shape` has kCount AT pixels (AdaptiveCount): the k-th sets entry k.
  MovedPixels(const TemplateShape& shape, const int* at) {
    int i = 0;
    for (int k = 0; k < kCount; k++, i++) {
      while (shape.pixels[i].dx != kAdaptive.dx) i++;
      const int dx = at[2 * k], dy = at[2 * k + 1];
      position_[k] = i;
      dy_[k] = dy;
      from_recent_[k] = dy == 0 && dx >= -kRecentPixels;
      recent_shift_[k] = from_recent_[k] ? -dx - 1 : 0;
      word_offset_[k] = int64_t{dx} - (dx & 31);
      shift_[k] = dx & 31;
    }
  }

  // The context bits that the fixed register keeps and these replace.
  uint32_t Positions() const {
    uint32_t bits = 0;
    for (int k = 0; k < kCount; k++) bits |= 1u << position_[k];
    return bits;
  }

  void StartRow(const Jbig2Bitmap& bitmap, int32_t y) {
    for (int k = 0; k < kCount; k++) {
      const int64_t row = int64_t{y} + dy_[k];
      row_[k] =
          !from_recent_[k] && row >= 0 && row < bitmap.height ? bitmap.Row(int32_t(row)) : nullptr;
      word_[k] = Jbig2RowWord(row_[k], word_offset_[k], bitmap.width);
    }
  }

  // Before the 32 pixels from x on.
  void StartBlock(int64_t x, int64_t width) {
    for (int k = 0; k < kCount; k++) {
      const uint32_t after = Jbig2RowWord(row_[k], x + word_offset_[k] + 32, width);
      window_[k] = (uint64_t{word_[k]} << 32 | after) << shift_[k];
      word_[k] = after;
    }
  }

  // The bits of the next pixel's AT pixels at their context positions;
  // `recent` holds the current row's pixels just decoded, x - 1 lowest.
  uint32_t Next(uint64_t recent) {
    uint32_t bits = 0;
    for (int k = 0; k < kCount; k++) {
      const uint32_t pixel =
          from_recent_[k] ? uint32_t(recent >> recent_shift_[k]) & 1 : uint32_t(window_[k] >> 63);
      window_[k] <<= 1;
      bits |= pixel << position_[k];
    }
    return bits;
  }

 private:
  int position_[kCount];
  int dy_[kCount];
  bool from_recent_[kCount];
  int recent_shift_[kCount];
  // The row word that holds the pixel at dx of a block's first pixel, and
  // that pixel's place in it.
  int64_t word_offset_[kCount];
  int shift_[kCount];
  const uint8_t* row_[kCount];
  uint32_t word_[kCount];
  uint64_t window_[kCount];
};

inline void SetBit(uint8_t* row, int64_t x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); }

// Handles the typical-prediction bit of row y; true when the row was
// predicted (copied from the row above) and needs no decoding.
bool PredictRow(bool enabled, uint32_t sltp, Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts,
                int* ltp, Jbig2Bitmap* bitmap, int32_t y) {
  if (!enabled) return false;
  *ltp ^= decoder->Decode(&contexts[sltp]);
  if (!*ltp) return false;
  bitmap->CopyRow(y, y - 1);
  return true;
}

void DecodeGeneral(const Jbig2GenericRegionParams& params, const TemplateShape& shape,
                   Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts, Jbig2Bitmap* bitmap) {
  Offset pixels[16];
  ResolveTemplate(shape, params.at, pixels);
  int ltp = 0;
  // Once the data has run out, rows would only decode the 1 bits fed in
  // its place: they stay blank, so a few bytes cannot buy endless work.
  for (int32_t y = 0; y < bitmap->height && !decoder->Starved(); y++) {
    if (PredictRow(params.typical_prediction, shape.sltp, decoder, contexts, &ltp, bitmap, y))
      continue;
    uint8_t* row = bitmap->Row(y);
    for (int32_t x = 0; x < bitmap->width; x++) {
      if (params.use_skip && params.skip && params.skip->GetPixel(x, y)) continue;
      uint32_t context = 0;
      for (int i = 0; i < shape.count; i++) {
        context |= uint32_t(bitmap->GetPixel(int64_t{x} + pixels[i].dx, int64_t{y} + pixels[i].dy))
                   << i;
      }
      if (decoder->Decode(&contexts[context])) SetBit(row, x);
    }
  }
}

// The templates with the context kept in one register. Each row of the
// nominal template is a run of adjacent pixels that ends `lead` pixels
// right of x and fills a field of the context, its rightmost pixel lowest;
// so the context of x + 1 is that of x shifted left by one, with the lowest
// bit of each field taken from the next pixel of its row. The rows above
// come in 32-bit words, each joined with the next in a 64-bit window whose
// top bit is the pixel the next step takes. Decoded pixels go out a word at
// a time. With kMoved the AT pixels are elsewhere: the register still runs
// over the nominal fields, and their bits at the AT places are replaced by
// the moved pixels. The decoder's registers are copied into a local for the
// loop, where they stay in registers. With kSkip, pixels whose SKIP pixel
// is 1 are not decoded and stay 0.
template <int kTemplate, bool kSkip, bool kMoved>
void DecodeFast(const Jbig2GenericRegionParams& params, Jbig2MqDecoder* shared_decoder,
                Jbig2ArithContext* contexts, Jbig2Bitmap* bitmap) {
  constexpr TemplateShape shape = kShapes[kTemplate];
  constexpr int shift1 = shape.current_bits;
  constexpr int shift2 = shape.current_bits + shape.width1;
  constexpr uint32_t new_pixels = 1u | 1u << shift1 | (shape.width2 ? 1u << shift2 : 0);
  constexpr uint32_t keep = ((1u << (shift2 + shape.width2)) - 1) & ~new_pixels;
  const int64_t width = bitmap->width;
  MovedPixels<AdaptiveCount(shape)> moved(shape, params.at);
  const uint32_t fixed = kMoved ? ~moved.Positions() : ~0u;
  Jbig2MqDecoder decoder = *shared_decoder;
  int ltp = 0;
  // Whether the row above is all 0: a predicted copy of it then changes
  // nothing in the cleared bitmap.
  bool above_blank = true;
  // Rows stay blank once the data has run out, as above.
  for (int32_t y = 0; y < bitmap->height && !decoder.Starved(); y++) {
    if (params.typical_prediction) {
      ltp ^= decoder.Decode(&contexts[shape.sltp]);
      if (ltp) {
        if (!above_blank) bitmap->CopyRow(y, y - 1);
        continue;
      }
    }
    uint8_t* row = bitmap->Row(y);
    const uint8_t* row1 = y >= 1 ? bitmap->Row(y - 1) : nullptr;
    const uint8_t* row2 = shape.width2 && y >= 2 ? bitmap->Row(y - 2) : nullptr;
    const uint8_t* skip_row = kSkip ? params.skip->Row(y) : nullptr;
    uint32_t word1 = Jbig2RowWord(row1, 0, width);
    uint32_t word2 = shape.width2 ? Jbig2RowWord(row2, 0, width) : 0;
    if (kMoved) moved.StartRow(*bitmap, y);
    // The context before x = 0: the fields of the rows above hold their
    // first `lead` pixels.
    uint32_t context = word1 >> (32 - shape.lead1) << shift1;
    if (shape.width2) context |= word2 >> (32 - shape.lead2) << shift2;
    uint32_t bit = 0;
    uint32_t written = 0;
    uint64_t recent = 0;  // this row's pixels so far, the last one lowest
    for (int64_t x = 0; x < width; x += 32) {
      const uint32_t after1 = Jbig2RowWord(row1, x + 32, width);
      const uint32_t after2 = shape.width2 ? Jbig2RowWord(row2, x + 32, width) : 0;
      uint64_t window1 = (uint64_t{word1} << 32 | after1) << shape.lead1;
      uint64_t window2 = (uint64_t{word2} << 32 | after2) << shape.lead2;
      if (kMoved) moved.StartBlock(x, width);
      const uint32_t skipped = kSkip ? Jbig2RowWord(skip_row, x, width) : 0;
      const int pixels = int(std::min<int64_t>(32, width - x));
      uint32_t out = 0;
      for (int i = 0; i < pixels; i++) {
        context = (context << 1 & keep) | bit | uint32_t(window1 >> 63) << shift1;
        if (shape.width2) context |= uint32_t(window2 >> 63) << shift2;
        window1 <<= 1;
        window2 <<= 1;
        const uint32_t index = kMoved ? (context & fixed) | moved.Next(recent) : context;
        bit = kSkip && (skipped << i) >> 31 ? 0 : uint32_t(decoder.Decode(&contexts[index]));
        out = out << 1 | bit;
        if (kMoved) recent = recent << 1 | bit;
      }
      out <<= 32 - pixels;
      Jbig2StoreRowWord(row, x, width, out);
      written |= out;
      word1 = after1;
      word2 = after2;
    }
    above_blank = written == 0;
  }
  *shared_decoder = decoder;
}

using FastRoutine = void (*)(const Jbig2GenericRegionParams&, Jbig2MqDecoder*, Jbig2ArithContext*,
                             Jbig2Bitmap*);
// By template, then without and with SKIP, then with the AT pixels at their
// nominal places and moved.
constexpr FastRoutine kFastRoutines[4][2][2] = {
    {{DecodeFast<0, false, false>, DecodeFast<0, false, true>},
     {DecodeFast<0, true, false>, DecodeFast<0, true, true>}},
    {{DecodeFast<1, false, false>, DecodeFast<1, false, true>},
     {DecodeFast<1, true, false>, DecodeFast<1, true, true>}},
    {{DecodeFast<2, false, false>, DecodeFast<2, false, true>},
     {DecodeFast<2, true, false>, DecodeFast<2, true, true>}},
    {{DecodeFast<3, false, false>, DecodeFast<3, false, true>},
     {DecodeFast<3, true, false>, DecodeFast<3, true, true>}}};

// The fax decoder writes 1 = white: turned to 1 = black a word at a time
// (strides are whole 32-bit words).
void InvertRows(Jbig2Bitmap* bitmap) {
  const uint64_t bytes = uint64_t(bitmap->stride) * uint64_t(bitmap->height);
  uint8_t* data = bitmap->data;
  uint64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    word = ~word;
    std::memcpy(data + i, &word, 8);
  }
  for (; i < bytes; i++) data[i] = uint8_t(~data[i]);
}

}  // namespace

uint32_t Jbig2GenericContextCount(uint8_t gb_template) {
  return gb_template == 0 ? 65536 : gb_template == 1 ? 8192 : 1024;
}

bool Jbig2GenericFastRoutineFits(const Jbig2GenericRegionParams& params) {
  if (params.gb_template > 3) return false;
  // The fast routine reads SKIP a word at a time: it needs one of the
  // region's own size.
  const bool skip = params.use_skip && params.skip;
  const bool skip_fits =
      !skip || (params.skip->data && uint32_t(params.skip->width) == params.width &&
                uint32_t(params.skip->height) == params.height);
  return skip_fits && AtIsCausal(kShapes[params.gb_template], params.at);
}

Jbig2Bitmap* Jbig2DecodeGenericRegionWith(const Jbig2GenericRegionParams& params,
                                          Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts,
                                          Jbig2Routine routine) {
  if (params.gb_template > 3) return nullptr;
  Jbig2Bitmap* bitmap = params.target ? params.target
                                      : Jbig2Bitmap::Create(params.allocator, params.width,
                                                            params.height);
  if (!bitmap || !bitmap->data) return bitmap;
  bitmap->Fill(0);
  const TemplateShape& shape = kShapes[params.gb_template];
  // A target of other sides than the region's would not match its SKIP.
  const bool sides_match =
      uint32_t(bitmap->width) == params.width && uint32_t(bitmap->height) == params.height;
  if (routine != Jbig2Routine::kGeneral && sides_match && Jbig2GenericFastRoutineFits(params)) {
    const bool skip = params.use_skip && params.skip;
    const bool moved = !AtIsNominal(shape, params.at);
    kFastRoutines[params.gb_template][skip ? 1 : 0][moved ? 1 : 0](params, decoder, contexts,
                                                                   bitmap);
  } else {
    DecodeGeneral(params, shape, decoder, contexts, bitmap);
  }
  return bitmap;
}

Jbig2Bitmap* Jbig2DecodeGenericRegion(const Jbig2GenericRegionParams& params,
                                      Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
  return Jbig2DecodeGenericRegionWith(params, decoder, contexts, Jbig2Routine::kChoose);
}

Jbig2Bitmap* Jbig2DecodeGenericRegionMmr(const Jbig2GenericRegionParams& params,
                                         Jbig2Stream* stream) {
  Jbig2Bitmap* bitmap = params.target ? params.target
                                      : Jbig2Bitmap::Create(params.allocator, params.width,
                                                            params.height);
  if (!bitmap || !bitmap->data) return bitmap;
  // Every row starts white, also those the coded data never reaches.
  uint64_t bit_position = uint64_t{stream->position} * 8 + stream->bit_offset;
  if (!FaxDecodeG4Image(stream->data, stream->end, &bit_position, bitmap->data, bitmap->width,
                        bitmap->height, bitmap->stride)) {
    if (bitmap != params.target) Jbig2Bitmap::Release(bitmap);
    return nullptr;
  }
  InvertRows(bitmap);
  stream->position = uint32_t(bit_position / 8);
  stream->bit_offset = uint32_t(bit_position % 8);
  return bitmap;
}
