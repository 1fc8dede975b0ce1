// The MQ arithmetic decoder of the block coder, with the raw-bit reader of
// the bypassed passes. A and C are kept scaled so that C compares directly
// with Qe × 256: A sits 8 bits to the left of the standard's 16-bit A (at
// least 0x800000 once renormalised) and C 8 bits to the right of the
// standard's 32-bit C. C is unsigned: damaged bytes can push it past A, and
// the doublings of renormalisation must then wrap rather than overflow.
#pragma once

#include <cstdint>

#include "jpeg2000/coding/mq_qe_table.h"

struct mq_transition;

// One coding context: Qe × 256 + MPS in one word, and the transitions of
// that state and MPS.
struct mq_context_state {
  uint32_t value;
  const mq_transition* transition;
};

// Where a context goes: after[0] after a renormalising MPS, after[1] after
// an LPS, so that the decoder picks the successor by index.
struct mq_transition {
  mq_context_state after[2];
};

// The 94 transitions: record 2 × state + MPS. Built on first use.
const mq_transition* mq_transition_table();

// A context in the given state with MPS 0.
mq_context_state mq_context_in_state(int state_index);

// The registers of an open segment and the byte fill, shared by the
// decoder's own calls and by the coding passes that copy them into locals.
struct mq_registers {
  uint32_t a = 0;
  uint32_t c = 0;
  int32_t ct = 0;
  int32_t last_byte = 0;
  uint8_t* next = nullptr;
  int32_t marker_count = 0;

  void fill_byte() {
    if (last_byte != 0xFF) {
      last_byte = *next++;
      c += uint32_t(last_byte);
      ct = 8;
    } else if (*next <= 0x8F) {
      last_byte = *next++;
      c += uint32_t(last_byte) << 1;  // the stuffed bit is dropped
      ct = 7;
    } else {
      c += 0xFF;  // a marker: fed 0xFF without moving
      ct = 8;
      ++marker_count;
    }
  }

  // Doubles A and C until A is at least 0x800000: all the doublings at once
  // up to the next byte fill, rather than one bit at a time.
  void renormalise() {
    int shift = __builtin_clz(a) - 8;  // A is never 0 here
    while (shift > ct) {
      a <<= ct;
      c <<= ct;
      shift -= ct;
      ct = 0;
      fill_byte();
    }
    a <<= shift;
    c <<= shift;
    ct -= shift;
  }

  // One decision by the full procedure.
  [[gnu::always_inline]] int decide(mq_context_state& state) {
    const uint32_t mps = state.value & 1;
    const uint32_t q = state.value - mps;
    a -= q;
    int symbol;
    if (c < q) {
      symbol = a < q ? take_mps(state, mps) : take_lps(state, mps);
      a = q;
    } else {
      c -= q;
      if (a >= 0x800000) return int(mps);
      symbol = a < q ? take_lps(state, mps) : take_mps(state, mps);
    }
    renormalise();
    return symbol;
  }

  int read_raw_bit() {
    if (ct == 0) {
      ct = 8;
      if (last_byte != 0xFF) {
        last_byte = *next++;
      } else if (*next <= 0x8F) {
        last_byte = *next++;
        ct = 7;  // its top bit is the stuffed 0
      }  // else a marker: 1-bits from here on
    }
    --ct;
    return (last_byte >> ct) & 1;
  }

 private:
  static int take_mps(mq_context_state& state, uint32_t mps) {
    state = state.transition->after[0];
    return int(mps);
  }
  static int take_lps(mq_context_state& state, uint32_t mps) {
    state = state.transition->after[1];
    return int(1 - mps);
  }
};

class mq_decoder {
 public:
  // Opens a segment of `length` bytes at `buffer`; two writable bytes must
  // follow it. They read 0xFF until finish, so a reader that runs past the
  // segment meets a marker and reads nothing beyond.
  void start(uint8_t* buffer, int length, bool mq_segment);
  // Closes the segment and restores the two bytes behind it. False only when
  // `check` asked whether the segment ended as its terminator says, and it
  // did not.
  bool finish(bool check);

  int decode(mq_context_state& state) { return regs.decide(state); }
  // Two decisions in the uniform context, the first as the high bit.
  int decode_run();
  int read_raw_bit() { return regs.read_raw_bit(); }

  bool active() const { return active_; }
  bool mq_mode() const { return mq_mode_; }

  // Open to the coding passes, which hold the registers in locals for a
  // whole pass and set `checked_out` meanwhile.
  mq_registers regs;
  bool checked_out = false;

 private:
  bool finish_check() const;

  uint8_t* segment_start_ = nullptr;
  int segment_length_ = 0;
  bool mq_mode_ = false;
  bool active_ = false;
  uint8_t saved_bytes_[2] = {};
};

// The registers of an open MQ segment held for a whole pass, with the third
// register D = min(C, A − 0x800000): A and C are held less D, so that a
// decision that needs no renormalisation is one subtraction and one test.
class mq_pass_registers {
 public:
  explicit mq_pass_registers(mq_decoder& decoder) : decoder_(decoder), regs_(decoder.regs) {
    decoder.checked_out = true;
    form_d();
  }
  // Writes the registers back.
  ~mq_pass_registers() {
    regs_.a += uint32_t(d_);
    regs_.c += uint32_t(d_);
    decoder_.regs = regs_;
    decoder_.checked_out = false;
  }
  mq_pass_registers(const mq_pass_registers&) = delete;
  mq_pass_registers& operator=(const mq_pass_registers&) = delete;

  // Inlined into the pass loops, so that the registers stay in registers.
  [[gnu::always_inline]] int decide(mq_context_state& state) {
    const uint32_t value = state.value;
    d_ -= int32_t(value & ~1u);
    if (d_ >= 0) return int(value & 1);
    return decide_fully(state, value);
  }

  // Takes `count` MPS decisions of `state` at once when none of them would
  // renormalise; false (and nothing taken) otherwise.
  bool take_mps_run(const mq_context_state& state, int count) {
    const int32_t step = int32_t(state.value & ~1u) * count;
    if (d_ < step) return false;
    d_ -= step;
    return true;
  }

  int decode_run() {
    mq_context_state uniform = mq_context_in_state(kMqUniformState);
    const int high = decide(uniform);
    return (high << 1) | decide(uniform);
  }

 private:
  void form_d() {
    const uint32_t headroom = regs_.a - 0x800000;
    // The minimum by a mask rather than a branch: either side is as likely.
    const uint32_t c_smaller = 0u - uint32_t(regs_.c < headroom);
    d_ = int32_t(headroom ^ ((regs_.c ^ headroom) & c_smaller));
    regs_.a -= uint32_t(d_);
    regs_.c -= uint32_t(d_);
  }
  // D turned negative: either C lies below Qe (the lower sub-interval) or
  // A − Qe fell below 0x800000; both renormalise. Written without branches
  // on the decision, whose outcome is often unpredictable.
  [[gnu::always_inline]] int decide_fully(mq_context_state& state, uint32_t value) {
    const uint32_t q = value & ~1u;
    const uint32_t a = regs_.a + uint32_t(d_);  // A − Qe
    const uint32_t c = regs_.c + uint32_t(d_) + q;
    const bool lower = c < q;
    // The less probable symbol: the lower sub-interval unless A − Qe is the
    // smaller one (conditional exchange), and the other way round above.
    const bool lps = lower != (a < q);
    regs_.a = lower ? q : a;
    regs_.c = lower ? c : c - q;
    state = state.transition->after[lps];
    regs_.renormalise();
    form_d();
    return int((value & 1) ^ uint32_t(lps));
  }

  mq_decoder& decoder_;
  mq_registers regs_;
  int32_t d_ = 0;
};
