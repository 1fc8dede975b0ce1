/*
 * Turns hex text up to the first '>' into bytes, skipping other characters even between the two
 * digits of a pair, and returns the source bytes used.
 */
#include <cstdint>
#include <cstring>

#include "base/decoder_output.h"
#include "base/pdf_char_class.h"
#include "base/stream_decoders.h"

int32_t DecodeAsciiHex(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (size == 0) return 0;
  if (size > INT32_MAX) return -1;

  const auto* end_marker = static_cast<const uint8_t*>(std::memchr(src, '>', size));
  const uint32_t data_end = end_marker ? static_cast<uint32_t>(end_marker - src) : size;
  DecoderOutput output;
  // Five digits need 5 / 2 + 1 = 3 bytes, so an odd last digit has room.
  if (!output.Allocate(uint64_t{data_end} / 2 + 1)) return -1;

  int high_nibble = -1;
  for (uint32_t i = 0; i < data_end; ++i) {
    if (!IsHexDigit(src[i])) continue;
    const int value = HexDigitValue(src[i]);
    if (high_nibble < 0) {
      high_nibble = value;
    } else {
      output.Put(static_cast<uint8_t>(high_nibble << 4 | value));
      high_nibble = -1;
    }
  }
  // An odd last digit is the high half: "4A7" gives 4A 70.
  if (high_nibble >= 0) output.Put(static_cast<uint8_t>(high_nibble << 4));

  output.Release(out, out_size);
  return static_cast<int32_t>(end_marker ? data_end + 1 : size);
}
