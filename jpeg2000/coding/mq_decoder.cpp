/*
 * Builds the linked table of context transitions and opens, checks and closes the byte segments
 * that the decoder reads. Each start must be paired with one finish, because start overwrites the
 * two bytes behind the segment and finish restores them from the saved copy.
 */
#include "jpeg2000/coding/mq_decoder.h"

#include "jpeg2000/coding/mq_qe_table.h"

namespace {

// The records point at one another inside this array, so the object must stay where it was built.
struct transition_table {
  mq_transition records[2 * kMqStateCount];

  transition_table() {
    for (int i = 0; i < 2 * kMqStateCount; ++i) {
      const mq_qe_row& row = mq_qe_table[i / 2];
      const uint32_t mps = uint32_t(i % 2);
      const uint32_t lps_mps = row.switch_mps ? 1 - mps : mps;
      records[i].after[0] = {(mq_qe_table[row.next_mps].qe << 8) + mps,
                             &records[2 * row.next_mps + mps]};
      records[i].after[1] = {(mq_qe_table[row.next_lps].qe << 8) + lps_mps,
                             &records[2 * row.next_lps + lps_mps]};
    }
  }
};

}  // namespace

const mq_transition* mq_transition_table() {
  static const transition_table table;
  return table.records;
}

mq_context_state mq_context_in_state(int state_index) {
  return {mq_qe_table[state_index].qe << 8, &mq_transition_table()[2 * state_index]};
}

void mq_decoder::start(uint8_t* buffer, int length, bool mq_segment) {
  active_ = true;
  mq_mode_ = mq_segment;
  checked_out = false;
  segment_start_ = buffer;
  segment_length_ = length;
  saved_bytes_[0] = buffer[length];
  saved_bytes_[1] = buffer[length + 1];
  buffer[length] = buffer[length + 1] = 0xFF;
  regs = mq_registers();
  regs.next = buffer;
  // A raw segment starts with no bits loaded; the first raw read fetches its byte.
  if (!mq_segment) return;
  regs.fill_byte();
  regs.c <<= regs.ct;
  regs.fill_byte();
  // Bytes 0x12 and 0x34 give C = 0x1234 << 7 = 0x91A00 with one bit left in `ct`.
  regs.c <<= 7;
  regs.ct -= 7;
  regs.a = 0x800000;
}

int mq_decoder::decode_run() {
  // The first decision is stored before the second is made, since the operands of | have no fixed
  // order of evaluation.
  mq_context_state uniform = mq_context_in_state(kMqUniformState);
  const int high = regs.decide(uniform);
  return (high << 1) | regs.decide(uniform);
}

bool mq_decoder::finish_check() const {
  mq_registers r = regs;
  const uint8_t* end = segment_start_ + segment_length_;
  if (mq_mode_) {
    // A terminated segment has been read into the planted marker.
    if (r.next <= end) return false;
    ++r.marker_count;
    if (r.ct == 0) {
      r.ct = 8;
      ++r.marker_count;
    }
    return (r.marker_count == 2 || r.marker_count == 3) && (r.c >> (24 - r.ct)) == 0;
  }
  // The unread bits of a raw segment must alternate from 0: with 3 left, 0x55 >> 5 asks for 010.
  // After a final 0xFF one more byte is due, whose stuffed 0 comes before the pattern, hence 0x2A.
  int padding = 0x55;
  if (r.next < end && r.last_byte == 0xFF && r.ct == 0) {
    r.last_byte = *r.next++;
    r.ct = 8;
    padding = 0x2A;
  }
  const int low_bits = (1 << r.ct) - 1;
  return r.next == end && (r.last_byte & low_bits) == (padding >> (8 - r.ct));
}

bool mq_decoder::finish(bool check) {
  const bool passed = !check || finish_check();
  segment_start_[segment_length_] = saved_bytes_[0];
  segment_start_[segment_length_ + 1] = saved_bytes_[1];
  active_ = false;
  segment_start_ = nullptr;
  regs.next = nullptr;
  return passed;
}
