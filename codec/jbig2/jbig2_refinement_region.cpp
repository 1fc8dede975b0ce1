// The generic refinement region procedure (ITU-T T.88 6.3).
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_row_window.h"

namespace {

enum Source { kOutput, kReference };
struct Pixel {
  Source source;
  int dx;
  int dy;
  int at;  // index of the GRAT pair that replaces the offset, or -1
};

// Context bit order, bit 0 first; it fixes which neighbourhood shares its
// context with the typical-prediction bit (kSltp).
constexpr Pixel kTemplate0[13] = {
    {kReference, 1, 1, -1},  {kReference, 0, 1, -1},  {kReference, -1, 1, -1},
    {kReference, 1, 0, -1},  {kReference, 0, 0, -1},  {kReference, -1, 0, -1},
    {kReference, 1, -1, -1}, {kReference, 0, -1, -1}, {kReference, -1, -1, 1},
    {kOutput, -1, 0, -1},    {kOutput, 1, -1, -1},    {kOutput, 0, -1, -1},
    {kOutput, -1, -1, 0}};
constexpr Pixel kTemplate1[10] = {{kReference, 0, -1, -1}, {kReference, 1, 1, -1},
                                  {kReference, 0, 1, -1},  {kReference, 1, 0, -1},
                                  {kReference, 0, 0, -1},  {kReference, -1, 0, -1},
                                  {kOutput, -1, 0, -1},    {kOutput, 1, -1, -1},
                                  {kOutput, 0, -1, -1},    {kOutput, -1, -1, -1}};
constexpr uint32_t kSltp[2] = {0x0010, 0x0008};

// TPGRPIX: the reference's 3 × 3 neighbourhood when it is uniform.
bool UniformNeighbourhood(const Jbig2Bitmap& reference, int64_t x, int64_t y, int* value) {
  const int first = reference.GetPixel(x - 1, y - 1);
  for (int64_t dy = -1; dy <= 1; dy++) {
    for (int64_t dx = -1; dx <= 1; dx++) {
      if (reference.GetPixel(x + dx, y + dy) != first) return false;
    }
  }
  *value = first;
  return true;
}

inline void SetBit(uint8_t* row, int64_t x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); }

void DecodeGeneral(const Jbig2RefinementRegionParams& params, Jbig2MqDecoder* decoder,
                   Jbig2ArithContext* contexts, Jbig2Bitmap* bitmap) {
  const Pixel* pixels = params.gr_template ? kTemplate1 : kTemplate0;
  const int count = params.gr_template ? 10 : 13;
  const Jbig2Bitmap& reference = *params.reference;
  int ltp = 0;
  // Once the data has run out, rows would only decode the 1 bits fed in
  // its place: they stay blank, so a few bytes cannot buy endless work.
  for (int32_t y = 0; y < bitmap->height && !decoder->Starved(); y++) {
    if (params.typical_prediction) ltp ^= decoder->Decode(&contexts[kSltp[params.gr_template & 1]]);
    uint8_t* row = bitmap->Row(y);
    const int64_t ry = int64_t{y} - params.reference_dy;
    for (int32_t x = 0; x < bitmap->width; x++) {
      const int64_t rx = int64_t{x} - params.reference_dx;
      int value = 0;
      if (!(ltp && UniformNeighbourhood(reference, rx, ry, &value))) {
        uint32_t context = 0;
        for (int i = 0; i < count; i++) {
          const Pixel& pixel = pixels[i];
          const int dx = pixel.at >= 0 ? params.at[pixel.at * 2] : pixel.dx;
          const int dy = pixel.at >= 0 ? params.at[pixel.at * 2 + 1] : pixel.dy;
          const int bit = pixel.source == kOutput
                              ? bitmap->GetPixel(int64_t{x} + dx, int64_t{y} + dy)
                              : reference.GetPixel(rx + dx, ry + dy);
          context |= uint32_t(bit) << i;
        }
        value = decoder->Decode(&contexts[context]);
      }
      if (value) SetBit(row, x);
    }
  }
}

// Nominal templates with the reference aligned in x: the context comes from
// shift registers over three reference rows and the output row above.
void DecodeFast(const Jbig2RefinementRegionParams& params, Jbig2MqDecoder* decoder,
                Jbig2ArithContext* contexts, Jbig2Bitmap* bitmap) {
  const bool t1 = params.gr_template != 0;
  const Jbig2Bitmap& reference = *params.reference;
  int ltp = 0;
  // Rows stay blank once the data has run out, as above.
  for (int32_t y = 0; y < bitmap->height && !decoder->Starved(); y++) {
    if (params.typical_prediction) ltp ^= decoder->Decode(&contexts[kSltp[t1]]);
    uint8_t* row = bitmap->Row(y);
    const int64_t ry = int64_t{y} - params.reference_dy;
    Jbig2ContextWindow below(reference, ry + 1, 1, t1 ? 2 : 3);
    Jbig2ContextWindow middle(reference, ry, 1, 3);
    Jbig2ContextWindow top(reference, ry - 1, t1 ? 0 : 1, t1 ? 1 : 3);
    Jbig2ContextWindow above(*bitmap, int64_t{y} - 1, 1, 3);
    uint32_t current = 0;
    for (int32_t x = 0; x < bitmap->width; x++) {
      const uint32_t context = t1 ? top.Step() | below.Step() << 1 | middle.Step() << 3 |
                                        current << 6 | above.Step() << 7
                                  : below.Step() | middle.Step() << 3 | top.Step() << 6 |
                                        current << 9 | above.Step() << 10;
      int value = 0;
      if (!(ltp && UniformNeighbourhood(reference, x, ry, &value)))
        value = decoder->Decode(&contexts[context]);
      if (value) SetBit(row, x);
      current = uint32_t(value);
    }
  }
}

bool FastRoutineFits(const Jbig2RefinementRegionParams& params) {
  if (params.reference_dx != 0 || uint32_t(params.reference->width) != params.width) return false;
  if (params.gr_template != 0) return true;
  return params.at[0] == -1 && params.at[1] == -1 && params.at[2] == -1 && params.at[3] == -1;
}

}  // namespace

uint32_t Jbig2RefinementContextCount(uint32_t gr_template) {
  return gr_template == 0 ? 8192 : 1024;
}

Jbig2Bitmap* Jbig2DecodeRefinementRegionWith(const Jbig2RefinementRegionParams& params,
                                             Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts,
                                             Jbig2Routine routine) {
  if (!params.reference || params.gr_template > 1) return nullptr;
  Jbig2Bitmap* bitmap = Jbig2Bitmap::Create(params.allocator, params.width, params.height);
  if (!bitmap || !bitmap->data) return bitmap;
  bitmap->Fill(0);
  if (routine == Jbig2Routine::kChoose) {
    routine = FastRoutineFits(params) ? Jbig2Routine::kFast : Jbig2Routine::kGeneral;
  }
  if (routine == Jbig2Routine::kFast) {
    DecodeFast(params, decoder, contexts, bitmap);
  } else {
    DecodeGeneral(params, decoder, contexts, bitmap);
  }
  return bitmap;
}

Jbig2Bitmap* Jbig2DecodeRefinementRegion(const Jbig2RefinementRegionParams& params,
                                         Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
  return Jbig2DecodeRefinementRegionWith(params, decoder, contexts, Jbig2Routine::kChoose);
}

namespace {

// Where arithmetic data that the decoder has just finished with ends: past
// its terminating marker, which lies at the decoder's byte or the next one
// (the decoder never moves onto a marker's second byte), or two bytes on
// when there is none to be seen.
uint64_t EndOfArithmeticData(const Jbig2Stream& stream) {
  auto marker_at = [&](uint64_t i) {
    return i + 1 < stream.end && stream.data[i] == 0xFF && stream.data[i + 1] >= 0x90;
  };
  const uint64_t position = stream.position;
  return marker_at(position + 1) && !marker_at(position) ? position + 3 : position + 2;
}

}  // namespace

Jbig2Bitmap* Jbig2DecodeSizedRefinementRegion(const Jbig2RefinementRegionParams& params,
                                              Jbig2Stream* stream, Jbig2ArithContext* contexts,
                                              uint32_t size, const char* procedure) {
  stream->RoundUpBitOffset();
  const uint64_t start = stream->position;
  Jbig2MqDecoder mq;
  mq.Start(stream);
  Jbig2Bitmap* refined = Jbig2DecodeRefinementRegion(params, &mq, contexts);
  const uint64_t end = EndOfArithmeticData(*stream);
  stream->Advance(end - stream->position);
  // A size of 0 is not given: the data ends where its decoding did.
  if (refined && size != 0 && end != start + size) {
    params.allocator->Error(
        "%s:bytes processed by generic refinement region decoding procedure doesn't equal "
        "SBHUFFRSIZE.",
        procedure);
    Jbig2Bitmap::Release(refined);
    return nullptr;
  }
  return refined;
}
