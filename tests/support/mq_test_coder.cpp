/*
 * Encodes binary decisions into bytes by narrowing an interval: a_ is its width and c_ its base.
 * Encode picks a part of the interval and moves the context to another row of kQe, Renormalise
 * doubles both registers until a_ has bit 15 set again, and ByteOut moves finished bits of c_ to
 * out_ whenever ct_ runs down to 0. A flush ends the segment, and Restart must come before the
 * next Encode.
 */
#include "tests/support/mq_test_coder.h"

namespace kqtest {

namespace {

// nmps and nlps are the rows of kQe to go to after the more and the less probable symbol. Row 46
// leads to itself.
struct QeEntry {
  uint16_t qe;
  uint8_t nmps, nlps, switch_mps;
};
constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

}  // namespace

void MqCoder::Encode(int symbol, MqCoderContext& context) {
  const QeEntry& entry = kQe[context.index];
  a_ -= entry.qe;
  if (symbol == context.mps) {
    if (a_ & 0x8000) {
      c_ += entry.qe;
      return;
    }
    // The larger part goes to the more probable symbol. From the start, a_ is 0x8000 - 0x5601 =
    // 0x29FF, less than qe, so that symbol takes 0x5601 and one doubling gives 0xAC02.
    if (a_ < entry.qe) {
      a_ = entry.qe;
    } else {
      c_ += entry.qe;
    }
    context.index = entry.nmps;
  } else {
    if (a_ < entry.qe) {
      c_ += entry.qe;
    } else {
      a_ = entry.qe;
    }
    if (entry.switch_mps) context.mps = uint8_t(1 - context.mps);
    context.index = entry.nlps;
  }
  Renormalise();
}

void MqCoder::Renormalise() {
  do {
    a_ <<= 1;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while (!(a_ & 0x8000));
}

void MqCoder::ByteOut() {
  if (out_.back() != 0xFF && c_ >= 0x8000000) {
    ++out_.back();  // the carry
    // The carry is used up; left in c_, it would show again in the byte taken from bit 20 below.
    if (out_.back() == 0xFF) c_ &= 0x7FFFFFF;
  }
  // After 0xFF only 7 new bits go out, which leaves the top bit of the next byte free for a carry.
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

std::vector<uint8_t> MqCoder::Flush() {
  const uint32_t top = c_ + a_;
  // Picks a value with many trailing ones below top. With c_ 0 and a_ 0x8000, 0xFFFF is too high
  // and becomes 0x7FFF.
  c_ |= 0xFFFF;
  if (c_ >= top) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  return std::vector<uint8_t>(out_.begin() + 1, out_.end());
}

std::vector<uint8_t> MqCoder::FlushPredictably() {
  // The step subtracts the ct_ that ByteOut has just set, 7 or 8.
  for (int k = 12 - ct_; k > 0; k -= ct_) {
    c_ <<= ct_;
    ct_ = 0;
    ByteOut();
  }
  // The one byte dropped at the end is either a final 0xFF or the byte pushed here.
  if (out_.back() != 0xFF) ByteOut();
  return std::vector<uint8_t>(out_.begin() + 1, out_.end() - 1);
}

void MqCoder::Restart() {
  out_.assign(1, 0);
  a_ = 0x8000;
  c_ = 0;
  ct_ = 12;
}

}  // namespace kqtest
