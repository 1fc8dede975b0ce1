#include <cstdint>

#include "base/decoder_output.h"
#include "base/pdf_char_class.h"
#include "base/stream_decoders.h"

namespace {

// The bytes that go on the data; the sizing scan finds the first other byte
// once and the decoder stops there too, so the block is always large enough.
bool IsAscii85DataByte(uint8_t byte) {
  return (byte >= '!' && byte <= 'u') || byte == 'z' ||
         GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace;
}

void PutGroup(DecoderOutput& output, uint32_t group, int count) {
  for (int i = 0; i < count; ++i) output.Put(static_cast<uint8_t>(group >> (24 - 8 * i)));
}

}  // namespace

int32_t DecodeAscii85(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (size == 0) return 0;
  if (size > INT32_MAX) return -1;

  // Every data byte gives at most one output byte, except 'z', which gives four.
  uint32_t data_end = 0;
  uint64_t zeros = 0;
  for (; data_end < size && IsAscii85DataByte(src[data_end]); ++data_end) {
    zeros += src[data_end] == 'z';
  }
  DecoderOutput output;
  if (!output.Allocate(uint64_t{data_end} + 3 * zeros)) return -1;

  // Unsigned 32-bit groups: "uuuuu" passes 2^32 and keeps its low 32 bits.
  uint32_t group = 0;
  int digits = 0;
  for (uint32_t i = 0; i < data_end; ++i) {
    const uint8_t byte = src[i];
    if (byte == 'z') {
      output.Repeat(0, 4);
      group = 0;
      digits = 0;
    } else if (byte >= '!' && byte <= 'u') {
      group = group * 85 + (byte - '!');
      if (++digits == 5) {
        PutGroup(output, group, 4);
        group = 0;
        digits = 0;
      }
    }
  }
  if (digits > 0) {
    for (int i = digits; i < 5; ++i) group = group * 85 + 84;
    PutGroup(output, group, digits - 1);
  }

  uint32_t used = data_end;
  if (used < size) ++used;  // the byte that ended the data
  if (used < size && src[used] == '>') ++used;
  output.Release(out, out_size);
  return static_cast<int32_t>(used);
}
