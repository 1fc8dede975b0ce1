/*
 * Turns bytes into ASCII base-85 text, five characters for each big-endian group of four bytes or
 * a lone z for a zero group, then a shortened tail group and the end marker.
 */
#include "codec/basic_encoders.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kLineLength = 75;

void PutGroup(uint32_t value, uint32_t characters, EncoderSink& sink) {
  char digits[5];
  for (int i = 4; i >= 0; i--) {
    digits[i] = char('!' + value % 85);
    value /= 85;
  }
  for (uint32_t i = 0; i < characters; i++) sink.Put(uint8_t(digits[i]));
}

// The last 1 to 3 bytes as the high bytes of a group, zeros below.
uint32_t TailGroup(const uint8_t* bytes, uint32_t count) {
  uint8_t group[4] = {};
  for (uint32_t i = 0; i < count; i++) group[i] = bytes[i];
  return LoadBigEndian32(group);
}

}  // namespace

uint64_t EncodeAscii85(const uint8_t* src, uint32_t size, uint8_t* dest) {
  EncoderSink sink(dest);
  uint64_t line_start = 0;
  uint32_t position = 0;
  for (; size - position >= 4; position += 4) {
    const uint32_t value = LoadBigEndian32(src + position);
    if (value == 0) {
      sink.Put('z');
    } else {
      PutGroup(value, 5, sink);
    }
    // Tested after whole groups, so a line can pass 75: 74 characters plus a group of five give
    // 79.
    if (sink.count() - line_start >= kLineLength) {
      sink.Put('\r');
      sink.Put('\n');
      line_start = sink.count();
    }
  }
  const uint32_t tail = size - position;
  // A tail of n bytes needs n + 1 characters: the byte 0x4D gives "9`". A zero tail is never
  // shortened to z.
  if (tail > 0) PutGroup(TailGroup(src + position, tail), tail + 1, sink);
  sink.Put('~');
  sink.Put('>');
  return sink.count();
}
