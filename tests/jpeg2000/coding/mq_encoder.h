// A test-only MQ arithmetic encoder, as the coding procedures of T.800
// Annex C write it (unscaled 16-bit A, 32-bit C), with the raw bit packer of
// bypassed passes. It makes the coded data the decoder tests read back.
#pragma once

#include <cstdint>
#include <vector>

namespace kqtest {

struct MqEncoderContext {
  int index = 0;
  int mps = 0;
};

// The contexts of a block coder after a reset.
std::vector<MqEncoderContext> BlockCoderContexts();

class MqEncoder {
 public:
  MqEncoder();
  void Encode(int symbol, MqEncoderContext& context);
  // Two symbols in the uniform context, the high bit first.
  void EncodeRun(int value);
  // Terminates the segment and answers its bytes.
  std::vector<uint8_t> Flush();
  // The predictable termination, which a decoder can check.
  std::vector<uint8_t> FlushPredictably();

 private:
  void Renormalise();
  void ByteOut();

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int ct_ = 12;
  std::vector<uint8_t> out_{0};  // out_[0] stands before the segment
};

// Packs raw bits with a stuffed 0 after every 0xFF, padded with 1-bits.
class RawBitPacker {
 public:
  void Put(int bit);
  std::vector<uint8_t> Flush();

 private:
  std::vector<uint8_t> out_;
  int byte_ = 0;
  int bits_ = 0;
  int room_ = 8;
};

}  // namespace kqtest
