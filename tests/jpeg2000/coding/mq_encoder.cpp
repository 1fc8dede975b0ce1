/*
 * Produces the MQ and raw segments that the decoder tests read back, with contexts starting in the
 * same states as on the decoding side.
 */
#include "tests/jpeg2000/coding/mq_encoder.h"

namespace kqtest {

std::vector<MqEncoderContext> BlockCoderContexts() {
  std::vector<MqEncoderContext> contexts(18);
  contexts[0].index = 4;
  contexts[9].index = 3;
  return contexts;
}

void MqEncoder::EncodeRun(int value) {
  // A fresh context per run is enough, since the uniform state never adapts; the high bit goes
  // first.
  MqEncoderContext uniform{MqCoder::kUniformState, 0};
  Encode((value >> 1) & 1, uniform);
  Encode(value & 1, uniform);
}

std::vector<uint8_t> MqEncoder::Flush() {
  std::vector<uint8_t> bytes = coder_.Flush();
  if (!bytes.empty() && bytes.back() == 0xFF) bytes.pop_back();
  return bytes;
}

void RawBitPacker::Put(int bit) {
  byte_ = (byte_ << 1) | bit;
  if (++bits_ < room_) return;
  out_.push_back(uint8_t(byte_));
  // After 0xFF a byte takes only seven bits, so its top bit stays 0 as stuffing.
  room_ = byte_ == 0xFF ? 7 : 8;
  byte_ = 0;
  bits_ = 0;
}

std::vector<uint8_t> RawBitPacker::Flush() {
  // Padding alternates from 0, as the termination of bypassed passes asks.
  for (int pad = 0; bits_ != 0; pad ^= 1) Put(pad);
  if (!out_.empty() && out_.back() == 0xFF) out_.pop_back();
  return out_;
}

}  // namespace kqtest
