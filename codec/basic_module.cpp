/*
 * Runs an encoder twice, first to measure and then to fill a buffer of that length, which passes
 * to the caller; both public methods differ just in the encoder they hand over.
 */
#include "codec/basic_module.h"

#include "base/memory_manager.h"
#include "codec/basic_encoders.h"
#include "base/codec_limits.h"

namespace {

using Encoder = uint64_t (*)(const uint8_t* src, uint32_t size, uint8_t* dest);

// One pass counts the output, the second writes it into a block of exactly
// that size.
int EncodeToNewBuffer(Encoder encode, const uint8_t* src, uint32_t size, uint8_t** out,
                      uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  const uint64_t length = encode(src, size, nullptr);
  // Checked before allocating; the outputs stay null and 0 on either failure.
  if (length > kMaxCodecBufferSize) return 0;
  auto* buffer = static_cast<uint8_t*>(MemAllocEx(length, 0));
  if (!buffer) return 0;
  // Must produce the same length as the counting pass, since the buffer has no spare room.
  encode(src, size, buffer);
  *out = buffer;
  *out_size = uint32_t(length);
  return 1;
}

}  // namespace

int BasicModule::RunLengthEncode(const uint8_t* src, uint32_t size, uint8_t** out,
                                 uint32_t* out_size) {
  return EncodeToNewBuffer(EncodeRunLength, src, size, out, out_size);
}

int BasicModule::A85Encode(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size) {
  return EncodeToNewBuffer(EncodeAscii85, src, size, out, out_size);
}
