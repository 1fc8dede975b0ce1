#include "tests/jpeg2000/coding/mq_encoder.h"

#include "jpeg2000/coding/mq_qe_table.h"

namespace kqtest {

std::vector<MqEncoderContext> BlockCoderContexts() {
  std::vector<MqEncoderContext> contexts(18);
  contexts[0].index = 4;
  contexts[9].index = 3;
  return contexts;
}

MqEncoder::MqEncoder() = default;

void MqEncoder::Encode(int symbol, MqEncoderContext& context) {
  const mq_qe_row& row = mq_qe_table[context.index];
  a_ -= row.qe;
  if (symbol == context.mps) {
    if (a_ & 0x8000) {
      c_ += row.qe;
      return;
    }
    if (a_ < row.qe) {
      a_ = row.qe;
    } else {
      c_ += row.qe;
    }
    context.index = int(row.next_mps);
  } else {
    if (a_ < row.qe) {
      c_ += row.qe;
    } else {
      a_ = row.qe;
    }
    if (row.switch_mps) context.mps = 1 - context.mps;
    context.index = int(row.next_lps);
  }
  Renormalise();
}

void MqEncoder::EncodeRun(int value) {
  MqEncoderContext uniform{kMqUniformState, 0};
  Encode((value >> 1) & 1, uniform);
  Encode(value & 1, uniform);
}

void MqEncoder::Renormalise() {
  do {
    a_ <<= 1;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while (!(a_ & 0x8000));
}

void MqEncoder::ByteOut() {
  if (out_.back() != 0xFF && c_ >= 0x8000000) {
    ++out_.back();  // the carry
    if (out_.back() == 0xFF) c_ &= 0x7FFFFFF;
  }
  if (out_.back() == 0xFF) {
    out_.push_back(uint8_t(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  } else {
    out_.push_back(uint8_t(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }
}

std::vector<uint8_t> MqEncoder::Flush() {
  const uint32_t top = c_ + a_;
  c_ |= 0xFFFF;
  if (c_ >= top) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  if (out_.back() == 0xFF) out_.pop_back();
  return std::vector<uint8_t>(out_.begin() + 1, out_.end());
}

std::vector<uint8_t> MqEncoder::FlushPredictably() {
  // Just enough bits of C to place the code value inside the interval;
  // the byte the last output leaves in B is not sent.
  for (int k = 12 - ct_; k > 0; k -= ct_) {
    c_ <<= ct_;
    ct_ = 0;
    ByteOut();
  }
  if (out_.back() != 0xFF) ByteOut();
  return std::vector<uint8_t>(out_.begin() + 1, out_.end() - 1);
}

void RawBitPacker::Put(int bit) {
  byte_ = (byte_ << 1) | bit;
  if (++bits_ < room_) return;
  out_.push_back(uint8_t(byte_));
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
