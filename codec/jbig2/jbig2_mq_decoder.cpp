/*
 * Creates and frees the integer and symbol-ID decoders and decodes one value per call from an MQ
 * decoder that the caller passes in. Each record owns a block of adaptive contexts, zeroed at
 * creation and carried from call to call, while the MQ registers are shared between decoders. Both
 * Decode methods copy the registers, let the bits read so far pick the next context, and write the
 * registers back, since the stream position has moved with them.
 */
#include "codec/jbig2/jbig2_mq_decoder.h"

#include <cstring>

#include "base/codec_limits.h"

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
  // The allocator is read from the record itself, so the contexts go first and the record last.
  if (!decoder) return;
  decoder->allocator->Free(decoder->contexts);
  Jbig2Delete(decoder->allocator, decoder);
}

}  // namespace

Jbig2ArithIntDecoder* Jbig2ArithIntDecoder::Create(Jbig2Allocator* allocator) {
  return NewWithContexts<Jbig2ArithIntDecoder>(allocator, 512);
}

void Jbig2ArithIntDecoder::Destroy(Jbig2ArithIntDecoder* decoder) { DeleteWithContexts(decoder); }

int Jbig2ArithIntDecoder::Decode(Jbig2MqDecoder* shared, int32_t* value) {
  // The decoder's registers in a local, which the context stores cannot
  // alias, so they stay in registers.
  Jbig2MqDecoder mq = *shared;
  uint32_t prev = 1;
  auto bit = [&]() {
    const int d = mq.Decode(&contexts[prev]);
    // From 256 on, prev keeps its top 1 and the last eight bits, so it stays below the 512
    // contexts: 300 with bit 1 gives 601, masked to 89, then 345.
    prev = prev < 256 ? (prev << 1 | uint32_t(d)) : (((prev << 1 | uint32_t(d)) & 511) | 256);
    return d;
  };
  struct Range {
    int bits;
    int64_t offset;
  };
  // Each leading 1 bit moves on one range, five at most: prefix 1, 0 picks {4, 4}, and the bits
  // 1010 then give 10 + 4 = 14.
  static constexpr Range kRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
  const int sign = bit();
  size_t range = 0;
  while (range < 5 && bit()) range++;
  int64_t magnitude = 0;
  for (int i = 0; i < kRanges[range].bits; i++) magnitude = magnitude << 1 | bit();
  magnitude += kRanges[range].offset;
  *shared = mq;
  *value = 0;
  // Minus zero carries no number, so it serves as the out-of-band signal.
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

int Jbig2ArithIaidDecoder::Decode(Jbig2MqDecoder* shared, uint32_t* value) {
  Jbig2MqDecoder mq = *shared;  // in registers, as above
  uint32_t prev = 1;
  // The bits 1, 0, 1 take prev through 1, 3, 6 to 13, and 13 - 8 gives 5. The contexts used stay
  // below 2^code_length, as the last prev is not an index.
  for (uint8_t i = 0; i < code_length; i++)
    prev = prev << 1 | uint32_t(mq.Decode(&contexts[prev]));
  *shared = mq;
  *value = prev - (uint32_t{1} << code_length);
  return 0;
}
