// A test-only MQ arithmetic encoder, written from ITU-T T.88 Annex E (the
// same coder as T.800 Annex C) with its own probability table, kept apart
// from the decoders' copy so that a wrong entry there shows. The JBIG2 and
// JPEG 2000 test encoders both write their coded data through it.
#pragma once

#include <cstdint>
#include <vector>

namespace kqtest {

struct MqCoderContext {
  uint8_t index = 0;
  uint8_t mps = 0;
};

class MqCoder {
 public:
  // The state whose probability stays one half.
  static constexpr uint8_t kUniformState = 46;

  void Encode(int symbol, MqCoderContext& context);
  // FLUSH: the segment's bytes, a final 0xFF included.
  std::vector<uint8_t> Flush();
  // Just enough bits of C to place the code value inside the interval, so
  // that a decoder can check the termination; the byte the last output
  // leaves pending is not sent.
  std::vector<uint8_t> FlushPredictably();
  // Starts a new segment (after a flush).
  void Restart();

 private:
  void Renormalise();
  void ByteOut();

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int ct_ = 12;
  std::vector<uint8_t> out_{0};  // out_[0] stands before the segment
};

}  // namespace kqtest
