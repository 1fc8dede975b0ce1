// The MQ decoder against a test encoder written from the standard's coding
// procedures, the in-pass decoding with the D register against the plain
// procedure, the raw reader, segment termination and the state tables.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "jpeg2000/coding/mq_decoder.h"
#include "jpeg2000/coding/mq_qe_table.h"
#include "tests/jpeg2000/coding/mq_encoder.h"

namespace {

// A segment followed by the two writable bytes the decoder plants markers
// in, filled with a recognisable value.
std::vector<uint8_t> WithTail(std::vector<uint8_t> bytes) {
  bytes.push_back(0xA5);
  bytes.push_back(0x5A);
  return bytes;
}

std::vector<mq_context_state> DecoderContexts() {
  std::vector<mq_context_state> contexts(18, mq_context_in_state(0));
  contexts[0] = mq_context_in_state(4);
  contexts[9] = mq_context_in_state(3);
  return contexts;
}

int StateIndexOf(const mq_context_state& state) {
  return int(state.transition - mq_transition_table()) / 2;
}

struct Decision {
  int context;  // -1 for a run value
  int value;
};

// Random decisions, each context skewed towards its own MPS so that the
// states run down the table as well as jumping back.
std::vector<Decision> RandomDecisions(std::mt19937& rng, int count) {
  std::vector<Decision> decisions;
  std::uniform_int_distribution<int> context(-1, 17);
  // Chance of a 1 per thousand: long runs reach the deep states.
  static constexpr int kBiases[] = {0, 1, 30, 500, 970, 999, 1000};
  std::vector<int> bias(18);
  for (int& b : bias) b = kBiases[rng() % 7];
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) bias[rng() % 18] = kBiases[rng() % 7];
    const int cx = context(rng);
    if (cx < 0) {
      decisions.push_back({-1, int(rng() % 4)});
    } else {
      decisions.push_back({cx, int(rng() % 1000) < bias[cx] ? 1 : 0});
    }
  }
  return decisions;
}

// Decodes `decisions` from `coded`, by the plain procedure or in a pass, and
// checks that the segment gets its bytes back.
std::vector<int> DecodeAll(const std::vector<uint8_t>& coded, const std::vector<Decision>& decisions,
                           bool in_pass) {
  std::vector<uint8_t> bytes = WithTail(coded);
  std::vector<mq_context_state> contexts = DecoderContexts();
  mq_decoder mq;
  mq.start(bytes.data(), int(coded.size()), true);
  std::vector<int> symbols;
  if (in_pass) {
    mq_pass_registers pass(mq);
    for (const Decision& d : decisions) {
      symbols.push_back(d.context < 0 ? pass.decode_run() : pass.decide(contexts[d.context]));
    }
  } else {
    for (const Decision& d : decisions) {
      symbols.push_back(d.context < 0 ? mq.decode_run() : mq.decode(contexts[d.context]));
    }
  }
  EXPECT_FALSE(mq.checked_out);
  EXPECT_TRUE(mq.finish(false));
  EXPECT_EQ(bytes, WithTail(coded));
  return symbols;
}

TEST(J2kMq, RandomDecisionsRoundTripThroughBothDecoders) {
  std::mt19937 rng(42);
  std::set<int> states_reached;
  for (int round = 0; round < 40; ++round) {
    std::vector<Decision> decisions = RandomDecisions(rng, 1 + int(rng() % 3000));
    if (round == 0) {
      // A long run walks one context down to the deepest states.
      decisions.insert(decisions.begin(), 40000, Decision{1, 0});
    }
    kqtest::MqEncoder encoder;
    std::vector<kqtest::MqEncoderContext> encoder_contexts = kqtest::BlockCoderContexts();
    std::vector<int> expected;
    for (const Decision& d : decisions) {
      if (d.context < 0) {
        encoder.EncodeRun(d.value);
      } else {
        states_reached.insert(encoder_contexts[d.context].index);
        encoder.Encode(d.value, encoder_contexts[d.context]);
      }
      expected.push_back(d.value);
    }
    const std::vector<uint8_t> coded = encoder.Flush();
    EXPECT_EQ(DecodeAll(coded, decisions, false), expected) << "round " << round;
    EXPECT_EQ(DecodeAll(coded, decisions, true), expected) << "round " << round;
  }
  for (int q = 0; q < kMqStateCount - 1; ++q) EXPECT_TRUE(states_reached.count(q)) << q;
}

// Bytes that exercise every branch of the fill: 0xFF followed by bytes on
// both sides of the marker threshold.
std::vector<uint8_t> HostileBytes(std::mt19937& rng, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) {
    const int pick = int(rng() % 8);
    if (pick == 0) {
      bytes[i] = 0xFF;
    } else if (pick == 1 && i > 0 && bytes[i - 1] == 0xFF) {
      bytes[i] = uint8_t(0x7F + rng() % (0x92 - 0x7F));
    } else {
      bytes[i] = uint8_t(rng());
    }
  }
  return bytes;
}

TEST(J2kMq, InPassDecodingEqualsThePlainProcedureOnAnyBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const size_t length = round % 10 == 0 ? 0 : rng() % 64;
    const std::vector<uint8_t> source = HostileBytes(rng, length);
    std::vector<uint8_t> plain_bytes = WithTail(source), pass_bytes = WithTail(source);
    std::vector<mq_context_state> plain_contexts = DecoderContexts(),
                                  pass_contexts = DecoderContexts();
    mq_decoder plain, in_pass;
    plain.start(plain_bytes.data(), int(length), true);
    in_pass.start(pass_bytes.data(), int(length), true);
    {
      mq_pass_registers pass(in_pass);
      for (int i = 0; i < 2000; ++i) {
        const int cx = int(rng() % 19);
        if (cx == 18) {
          ASSERT_EQ(pass.decode_run(), plain.decode_run()) << round << ":" << i;
        } else if (cx == 9 && (plain_contexts[9].value & 1) == 0) {
          // Four run decisions at once, exactly when the plain procedure
          // takes all four as MPS 0 without renormalising.
          mq_decoder probe = plain;
          mq_context_state probe_state = plain_contexts[9];
          int ones = 0;
          for (int k = 0; k < 4; ++k) ones += probe.decode(probe_state);
          const bool quiet = ones == 0 && probe_state.value == plain_contexts[9].value &&
                             probe.regs.next == plain.regs.next && probe.regs.ct == plain.regs.ct &&
                             probe.regs.a == plain.regs.a - 4 * (probe_state.value & ~1u);
          ASSERT_EQ(pass.take_mps_run(pass_contexts[9], 4), quiet) << round << ":" << i;
          if (quiet) plain = probe;
        } else {
          ASSERT_EQ(pass.decide(pass_contexts[cx]), plain.decode(plain_contexts[cx]))
              << round << ":" << i;
          ASSERT_EQ(pass_contexts[cx].value, plain_contexts[cx].value);
        }
      }
    }
    EXPECT_EQ(in_pass.regs.marker_count, plain.regs.marker_count);
    plain.finish(false);
    in_pass.finish(false);
  }
}

TEST(J2kMq, RawReaderDropsStuffedBitsAndStopsAtMarkers) {
  struct Case {
    const char* name;
    std::vector<uint8_t> segment;
    std::vector<int> bits;
  };
  const std::vector<Case> cases = {
      {"plain byte", {0xA5}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
      {"0xFF then 0x7F: its top bit is stuffed", {0xFF, 0x7F}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"0xFF then 0x2A", {0xFF, 0x2A}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0}},
      {"0xFF then a marker: ones", {0xFF, 0x90, 0x00}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"past the end: ones", {0x00}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"empty", {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = WithTail(c.segment);
    mq_decoder mq;
    mq.start(bytes.data(), int(c.segment.size()), false);
    std::vector<int> got;
    for (size_t i = 0; i < c.bits.size(); ++i) got.push_back(mq.read_raw_bit());
    EXPECT_EQ(got, c.bits) << c.name;
    EXPECT_LE(mq.regs.next, bytes.data() + c.segment.size() + 1) << c.name;
    mq.finish(false);
    EXPECT_EQ(bytes, WithTail(c.segment)) << c.name;
  }
}

TEST(J2kMq, EmptySegmentReadsThePlantedMarker) {
  std::vector<uint8_t> bytes = WithTail({});
  mq_decoder mq;
  mq.start(bytes.data(), 0, true);
  std::vector<mq_context_state> contexts = DecoderContexts();
  for (int i = 0; i < 100; ++i) mq.decode(contexts[i % 18]);
  EXPECT_GT(mq.regs.marker_count, 1);
  EXPECT_EQ(mq.regs.next, bytes.data() + 1);
  EXPECT_TRUE(mq.finish(false));
  EXPECT_EQ(bytes, WithTail({}));
}

TEST(J2kMq, TerminationCheckFailsOnASegmentCutShort) {
  // Raw segments: the padding after the last bit must be there, and the
  // reader must have ended exactly at the segment's end.
  std::mt19937 rng(3);
  for (int bit_count : {1, 5, 8, 13, 40, 203}) {
    kqtest::RawBitPacker packer;
    std::vector<int> bits;
    for (int i = 0; i < bit_count; ++i) {
      bits.push_back(i % 17 < 9 ? 1 : int(rng() % 2));  // runs of ones make 0xFF bytes
      if (i + 1 == bit_count) bits.back() = 0;  // no 0xFF at the end
      packer.Put(bits.back());
    }
    const std::vector<uint8_t> coded = packer.Flush();
    for (size_t cut : {size_t(0), size_t(1)}) {
      if (cut > coded.size()) continue;
      std::vector<uint8_t> bytes = WithTail(coded);
      mq_decoder mq;
      mq.start(bytes.data(), int(coded.size() - cut), false);
      for (int i = 0; i < bit_count; ++i) mq.read_raw_bit();
      EXPECT_EQ(mq.finish(true), cut == 0) << bit_count << " bits, cut " << cut;
      EXPECT_EQ(bytes, WithTail(coded));
    }
  }
  // MQ segments terminated predictably pass the check at their full length
  // and fail it cut short; so does one the decoder never read to its end.
  for (int round = 0; round < 30; ++round) {
    kqtest::MqEncoder encoder;
    std::vector<kqtest::MqEncoderContext> encoder_contexts = kqtest::BlockCoderContexts();
    const std::vector<Decision> decisions = RandomDecisions(rng, 1 + int(rng() % 800));
    for (const Decision& d : decisions) {
      if (d.context < 0) {
        encoder.EncodeRun(d.value);
      } else {
        encoder.Encode(d.value, encoder_contexts[d.context]);
      }
    }
    const std::vector<uint8_t> coded = encoder.FlushPredictably();
    // Half the bytes missing: the last one alone may carry only padding.
    for (size_t cut : {size_t(0), (coded.size() + 1) / 2}) {
      std::vector<uint8_t> bytes = WithTail(coded);
      mq_decoder mq;
      mq.start(bytes.data(), int(coded.size() - cut), true);
      std::vector<mq_context_state> contexts = DecoderContexts();
      for (const Decision& d : decisions) {
        if (d.context < 0) {
          mq.decode_run();
        } else {
          mq.decode(contexts[d.context]);
        }
      }
      EXPECT_EQ(mq.finish(true), cut == 0) << "round " << round << ", cut " << cut;
      EXPECT_EQ(bytes, WithTail(coded));
    }
  }
  std::vector<uint8_t> bytes = WithTail(std::vector<uint8_t>(64, 0x3C));
  mq_decoder mq;
  mq.start(bytes.data(), 64, true);
  std::vector<mq_context_state> contexts = DecoderContexts();
  mq.decode(contexts[3]);
  EXPECT_FALSE(mq.finish(true));
}

TEST(J2kMq, TransitionTableFollowsTheStateTable) {
  const mq_transition* table = mq_transition_table();
  for (int q = 0; q < kMqStateCount; ++q) {
    for (int mps = 0; mps < 2; ++mps) {
      const mq_transition& t = table[2 * q + mps];
      const bool switches = q == 0 || q == 6 || q == 14;
      EXPECT_EQ(bool(mq_qe_table[q].switch_mps), switches) << q;
      const int lps_mps = switches ? 1 - mps : mps;
      EXPECT_EQ(t.after[1].value & 1, uint32_t(lps_mps)) << q;
      EXPECT_EQ(t.after[1].transition, &table[2 * mq_qe_table[q].next_lps + lps_mps]) << q;
      EXPECT_EQ(t.after[0].value, (mq_qe_table[mq_qe_table[q].next_mps].qe << 8) + uint32_t(mps));
    }
  }
  const mq_transition& uniform = table[2 * kMqUniformState];
  EXPECT_EQ(uniform.after[0].transition, &uniform);
  EXPECT_EQ(uniform.after[1].transition, &uniform);
  EXPECT_EQ(mq_qe_table[kMqUniformState].qe, 0x5601u);
  const std::vector<mq_context_state> contexts = DecoderContexts();
  EXPECT_EQ(StateIndexOf(contexts[0]), 4);
  EXPECT_EQ(StateIndexOf(contexts[9]), 3);
  EXPECT_EQ(StateIndexOf(contexts[5]), 0);
}

}  // namespace
