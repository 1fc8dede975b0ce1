#include "codec/jbig2/jbig2_mq_decoder.h"

#include <cstring>

#include "base/codec_limits.h"

// ITU-T T.88 Table E.1: Qe, next index after an MPS, after an LPS, and
// whether an LPS swaps the MPS sense.
const Jbig2QeRow kJbig2QeTable[47] = {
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

Jbig2ArithContext* Jbig2NewContexts(Jbig2Allocator* allocator, uint64_t count) {
  uint64_t bytes = 0;
  if (!MultiplyWithinLimit(count, sizeof(Jbig2ArithContext), &bytes) || bytes == 0) return nullptr;
  void* block = allocator->Alloc(bytes);
  if (block) std::memset(block, 0, bytes);
  return static_cast<Jbig2ArithContext*>(block);
}

namespace {

// A decoder record with its own block of zeroed contexts, or none.
template <typename Decoder>
Decoder* NewWithContexts(Jbig2Allocator* allocator, uint64_t count) {
  Decoder* decoder = Jbig2New<Decoder>(allocator);
  if (!decoder) return nullptr;
  decoder->allocator = allocator;
  decoder->contexts = Jbig2NewContexts(allocator, count);
  if (!decoder->contexts) {
    Jbig2Delete(allocator, decoder);
    return nullptr;
  }
  return decoder;
}

template <typename Decoder>
void DeleteWithContexts(Decoder* decoder) {
  if (!decoder) return;
  decoder->allocator->Free(decoder->contexts);
  Jbig2Delete(decoder->allocator, decoder);
}

}  // namespace

Jbig2ArithIntDecoder* Jbig2ArithIntDecoder::Create(Jbig2Allocator* allocator) {
  return NewWithContexts<Jbig2ArithIntDecoder>(allocator, 512);
}

void Jbig2ArithIntDecoder::Destroy(Jbig2ArithIntDecoder* decoder) { DeleteWithContexts(decoder); }

int Jbig2ArithIntDecoder::Decode(Jbig2MqDecoder* mq, int32_t* value) {
  uint32_t prev = 1;
  auto bit = [&]() {
    const int d = mq->Decode(&contexts[prev]);
    prev = prev < 256 ? (prev << 1 | uint32_t(d)) : (((prev << 1 | uint32_t(d)) & 511) | 256);
    return d;
  };
  struct Range {
    int bits;
    int64_t offset;
  };
  static constexpr Range kRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
  const int sign = bit();
  size_t range = 0;
  while (range < 5 && bit()) range++;
  int64_t magnitude = 0;
  for (int i = 0; i < kRanges[range].bits; i++) magnitude = magnitude << 1 | bit();
  magnitude += kRanges[range].offset;
  *value = 0;
  if (sign && magnitude == 0) return 1;
  const int64_t result = sign ? -magnitude : magnitude;
  if (result < INT32_MIN || result > INT32_MAX) return kJbig2SyntaxError;
  *value = int32_t(result);
  return 0;
}

Jbig2ArithIaidDecoder* Jbig2ArithIaidDecoder::Create(Jbig2Allocator* allocator,
                                                     uint8_t code_length) {
  if (code_length > 30) return nullptr;
  Jbig2ArithIaidDecoder* decoder =
      NewWithContexts<Jbig2ArithIaidDecoder>(allocator, uint64_t{1} << code_length);
  if (decoder) decoder->code_length = code_length;
  return decoder;
}

void Jbig2ArithIaidDecoder::Destroy(Jbig2ArithIaidDecoder* decoder) { DeleteWithContexts(decoder); }

int Jbig2ArithIaidDecoder::Decode(Jbig2MqDecoder* mq, uint32_t* value) {
  uint32_t prev = 1;
  for (uint8_t i = 0; i < code_length; i++)
    prev = prev << 1 | uint32_t(mq->Decode(&contexts[prev]));
  *value = prev - (uint32_t{1} << code_length);
  return 0;
}
