// The MQ encoder as the block coder of T.800 uses it, with the raw bit
// packer of bypassed passes. It makes the coded data the decoder tests read
// back.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/mq_test_coder.h"

namespace kqtest {

using MqEncoderContext = MqCoderContext;

// The contexts of a block coder after a reset.
std::vector<MqEncoderContext> BlockCoderContexts();

class MqEncoder {
 public:
  void Encode(int symbol, MqEncoderContext& context) { coder_.Encode(symbol, context); }
  // Two symbols in the uniform context, the high bit first.
  void EncodeRun(int value);
  // Terminates the segment and answers its bytes, without a final 0xFF.
  std::vector<uint8_t> Flush();
  // The predictable termination, which a decoder can check.
  std::vector<uint8_t> FlushPredictably() { return coder_.FlushPredictably(); }

 private:
  MqCoder coder_;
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
