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

// The nominal templates with the context kept in one register. Each row of
// the template is a run of adjacent pixels that ends `lead` pixels right of
// x and fills a field of the context, its rightmost pixel lowest; so the
// context of x + 1 is that of x shifted left by one, with the lowest bit of
// each field taken from the next pixel of its row. The rows above come in
// 32-bit words, each joined with the next in a 64-bit window whose top bit
// is the pixel the next step takes. Decoded pixels go out a word at a time.
// The decoder's registers are copied into a local for the loop, where they
// stay in registers. With kSkip, pixels whose SKIP pixel is 1 are not
// decoded and stay 0.
template <int kTemplate, bool kSkip>
void DecodeFast(const Jbig2GenericRegionParams& params, Jbig2MqDecoder* shared_decoder,
                Jbig2ArithContext* contexts, Jbig2Bitmap* bitmap) {
  constexpr TemplateShape shape = kShapes[kTemplate];
  constexpr int shift1 = shape.current_bits;
  constexpr int shift2 = shape.current_bits + shape.width1;
  constexpr uint32_t new_pixels = 1u | 1u << shift1 | (shape.width2 ? 1u << shift2 : 0);
  constexpr uint32_t keep = ((1u << (shift2 + shape.width2)) - 1) & ~new_pixels;
  const int64_t width = bitmap->width;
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
    // The context before x = 0: the fields of the rows above hold their
    // first `lead` pixels.
    uint32_t context = word1 >> (32 - shape.lead1) << shift1;
    if (shape.width2) context |= word2 >> (32 - shape.lead2) << shift2;
    uint32_t bit = 0;
    uint32_t written = 0;
    for (int64_t x = 0; x < width; x += 32) {
      const uint32_t after1 = Jbig2RowWord(row1, x + 32, width);
      const uint32_t after2 = shape.width2 ? Jbig2RowWord(row2, x + 32, width) : 0;
      uint64_t window1 = (uint64_t{word1} << 32 | after1) << shape.lead1;
      uint64_t window2 = (uint64_t{word2} << 32 | after2) << shape.lead2;
      const uint32_t skipped = kSkip ? Jbig2RowWord(skip_row, x, width) : 0;
      const int pixels = int(std::min<int64_t>(32, width - x));
      uint32_t out = 0;
      for (int i = 0; i < pixels; i++) {
        context = (context << 1 & keep) | bit | uint32_t(window1 >> 63) << shift1;
        if (shape.width2) context |= uint32_t(window2 >> 63) << shift2;
        window1 <<= 1;
        window2 <<= 1;
        bit = kSkip && (skipped << i) >> 31 ? 0 : uint32_t(decoder.Decode(&contexts[context]));
        out = out << 1 | bit;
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
// By template, then without and with SKIP.
constexpr FastRoutine kFastRoutines[4][2] = {{DecodeFast<0, false>, DecodeFast<0, true>},
                                             {DecodeFast<1, false>, DecodeFast<1, true>},
                                             {DecodeFast<2, false>, DecodeFast<2, true>},
                                             {DecodeFast<3, false>, DecodeFast<3, true>}};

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
  // The fast routine reads SKIP a word at a time: it needs one of the
  // region's own size.
  const bool skip = params.use_skip && params.skip;
  const bool skip_fits = !skip || (params.skip->data && params.skip->width == bitmap->width &&
                                   params.skip->height == bitmap->height);
  if (routine == Jbig2Routine::kChoose) {
    routine = skip_fits && AtIsNominal(shape, params.at) ? Jbig2Routine::kFast
                                                         : Jbig2Routine::kGeneral;
  }
  if (routine == Jbig2Routine::kFast && skip_fits) {
    kFastRoutines[params.gb_template][skip ? 1 : 0](params, decoder, contexts, bitmap);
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
