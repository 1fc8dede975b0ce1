// The two simple PDF encoders: run-length (RunLengthDecode format) and
// ASCII base-85. Each entry gives a new buffer that the caller frees with
// MemFree.
#pragma once

#include <cstdint>

class BasicModule {
 public:
  // 1 with the encoded data in *out; 0 with no buffer when it cannot be
  // allocated. An empty input gives just the end-of-data byte 128.
  virtual int RunLengthEncode(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);
  // 1 with the encoded text in *out; 0 with no buffer when it cannot be
  // allocated. An empty input gives just the end marker "~>".
  virtual int A85Encode(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);
};
