#include "codec/fax_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "codec/fax_lines.h"
#include "codec/fax_run_codes.h"

namespace {

// A mode code never takes more than 27 bits plus half the pixels it moves
// past (long runs are cheap per pixel), and a row has at most width + 1
// codes, so a row stays below 28 × (width + 1) bits. With the bits carried
// from the row before, four bytes per pixel and two pixels to spare always
// hold it.
uint64_t WorstRowBytes(int32_t width) { return 4 * (uint64_t(width) + 2); }

constexpr int kLongestMakeUp = 2560;

}  // namespace

FaxEncoder::FaxEncoder(const uint8_t* src, int32_t width, int32_t height, int32_t pitch)
    : src_(src), width_(width), height_(height), pitch_(pitch) {}

bool FaxEncoder::Encode() {
  FaxChangeList coding;
  FaxChangeList reference;  // the first row's is all white
  if (!reference.SetWhite(width_)) return false;
  for (int32_t row = 0; row < height_; row++) {
    if (!output_.Reserve(WorstRowBytes(width_))) return false;
    if (!coding.Take(src_ + int64_t{row} * pitch_, width_)) return false;
    next_byte_ = output_.End();
    EncodeLine(coding, reference);
    output_.Commit(uint64_t(next_byte_ - output_.End()));
    coding.Swap(reference);
  }
  if (pending_count_ > 0) {
    if (!output_.Reserve(1)) return false;
    *output_.End() = uint8_t(pending_ << (8 - pending_count_));
    output_.Commit(1);
    pending_count_ = 0;
  }
  return true;
}

void FaxEncoder::WriteCode(uint32_t value, int length) {
  pending_ = pending_ << length | value;
  pending_count_ += length;
  while (pending_count_ >= 8) {
    pending_count_ -= 8;
    *next_byte_++ = uint8_t(pending_ >> pending_count_);
  }
}

void FaxEncoder::WriteRun(int32_t run, bool white) {
  const FaxRunEncoding& codes = white ? kFaxWhiteRunEncoding : kFaxBlackRunEncoding;
  for (; run >= kLongestMakeUp; run -= kLongestMakeUp) {
    const FaxCode& code = codes.make_up[kLongestMakeUp / 64 - 1];
    WriteCode(code.value, code.length);
  }
  if (run >= 64) {
    const FaxCode& code = codes.make_up[run / 64 - 1];
    WriteCode(code.value, code.length);
    run %= 64;
  }
  WriteCode(codes.terminating[run].value, codes.terminating[run].length);
}

void FaxEncoder::EncodeLine(const FaxChangeList& row, const FaxChangeList& reference) {
  // Vertical codes by a1 − b1 + 3: VL3 … V0 … VR3.
  static constexpr FaxCode kVertical[7] = {{0b0000010, 7}, {0b000010, 6}, {0b010, 3},    {0b1, 1},
                                           {0b011, 3},     {0b000011, 6}, {0b0000011, 7}};
  FaxChangeCursor coding(row);
  FaxChangeCursor above(reference);
  int32_t a0 = -1;
  bool white = true;
  while (a0 < width_) {
    // The pixel at a0 has the coding colour, so a1, the first pixel after
    // a0 of the other colour, and a2, the change after it, are found on the
    // row as b1 and b2 are on the reference.
    int32_t a1 = 0;
    int32_t a2 = 0;
    coding.FindB1B2(a0, white, &a1, &a2);
    int32_t b1 = 0;
    int32_t b2 = 0;
    above.FindB1B2(a0, white, &b1, &b2);
    if (b2 < a1) {
      WriteCode(0b0001, 4);  // pass
      a0 = b2;
    } else if (std::abs(a1 - b1) <= 3) {
      const FaxCode& code = kVertical[a1 - b1 + 3];
      WriteCode(code.value, code.length);
      a0 = a1;
      white = !white;
    } else {
      WriteCode(0b001, 3);  // horizontal
      WriteRun(a1 - std::max(a0, 0), white);
      WriteRun(a2 - a1, !white);
      a0 = a2;
    }
  }
}
