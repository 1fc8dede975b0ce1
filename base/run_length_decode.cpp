#include <algorithm>
#include <cstdint>

#include "base/decoder_output.h"
#include "base/stream_decoders.h"

namespace {

constexpr uint8_t kEndOfData = 128;

// Walks the runs up to the end-of-data byte or the end of the input, handing
// each to `literal(bytes, count)` or `repeat(byte, count)`. A run cut short
// by the end of the input gives only the bytes present. Returns the bytes
// used.
template <typename Literal, typename Repeat>
uint32_t WalkRuns(const uint8_t* src, uint32_t size, Literal literal, Repeat repeat) {
  uint32_t position = 0;
  while (position < size) {
    const uint8_t length = src[position++];
    if (length == kEndOfData) return position;
    const uint32_t left = size - position;
    if (length < kEndOfData) {
      const uint32_t count = std::min<uint32_t>(length + 1u, left);
      literal(src + position, count);
      position += count;
    } else if (left > 0) {
      repeat(src[position++], 257u - length);
    }
  }
  return size;
}

}  // namespace

int32_t DecodeRunLength(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (size == 0) return 0;
  if (size > INT32_MAX) return -1;

  uint64_t total = 0;
  WalkRuns(
      src, size, [&](const uint8_t*, uint32_t count) { total += count; },
      [&](uint8_t, uint32_t count) { total += count; });
  DecoderOutput output;
  if (!output.Allocate(total)) return -1;

  const uint32_t used = WalkRuns(
      src, size, [&](const uint8_t* bytes, uint32_t count) { output.Put(bytes, count); },
      [&](uint8_t byte, uint32_t count) { output.Repeat(byte, count); });
  output.Release(out, out_size);
  return static_cast<int32_t>(used);
}
