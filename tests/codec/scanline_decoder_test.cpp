/*
 * Plays scripted row requests on a scanline decoder and checks, after each step, where a row came
 * from and how much decoding it cost. RunScenario gives each script a new CountingDecoder, whose
 * Rewind and GetNextLine count the base class's calls. The totals run on through a script, so a
 * step's expected numbers include the work of the steps before it. A test allocator can refuse a
 * request on demand and shows at the end whether blocks are left.
 */
#include "codec/scanline_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "codec/pause_indicator.h"
#include "tests/codec/codec_test_util.h"

namespace {

constexpr int kHeight = 4;
constexpr int kPitch = 8;

// Delivers rows whose bytes all hold the row number, and counts the calls the
// base class makes.
class CountingDecoder : public ScanlineDecoder {
 public:
  // One 8-bit component makes a row of 8 pixels exactly kPitch bytes. Output and original size are
  // equal, and RunScenario passes that same size to DownScale.
  CountingDecoder() {
    orig_width_ = output_width_ = kPitch;
    orig_height_ = output_height_ = kHeight;
    n_comps_ = 1;
    bpc_ = 8;
    pitch_ = kPitch;
  }

  int rewinds = 0;
  int next_lines = 0;
  bool rewind_fails = false;
  // GetNextLine reuses this one buffer, so each call overwrites the row before. Its address lets
  // RunScenario tell a decoder row from a cached one.
  uint8_t row[kPitch] = {};

 protected:
  bool Rewind() override {
    rewinds++;
    // The position returns to 0 even when the call reports failure, so a skip that decodes
    // regardless still numbers its rows from 0.
    line_ = 0;
    return !rewind_fails;
  }
  const uint8_t* GetNextLine() override {
    next_lines++;
    std::memset(row, line_++, sizeof(row));
    return row;
  }
  void ApplyDownScale(int32_t, int32_t) override {}

 private:
  int line_ = 0;
};

class AlwaysPause : public PauseIndicator {
 public:
  bool NeedToPauseNow() override { return true; }
};

enum class Op { kGet, kSkip, kSkipWithPause, kDownScale, kDownScaleFailing, kFailRewinds };
enum class From { kNothing, kDecoder, kCache };  // where a returned row lies

struct Step {
  Op op;
  int line;
  From from;    // for kGet; kNothing means null
  int result;   // for the skips
  int rewinds;  // totals after the step
  int next_lines;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

void RunScenario(const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  // Declared before the decoder so that it is destroyed after it, also when an ASSERT returns
  // early.
  kqtest::InstalledTestAllocator allocator;
  std::unique_ptr<CountingDecoder> decoder(new CountingDecoder());
  ASSERT_NE(decoder, nullptr);
  AlwaysPause pause;
  for (size_t i = 0; i < scenario.steps.size(); i++) {
    const Step& step = scenario.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (step.op) {
      case Op::kGet: {
        const uint8_t* row = decoder->GetScanline(step.line);
        if (step.from == From::kNothing) {
          EXPECT_EQ(row, nullptr);
          // Leaves the switch, not the loop, so the totals are still checked after a null row.
          break;
        }
        ASSERT_NE(row, nullptr);
        // The address tells where the row lies; the bytes then show that it is the requested row,
        // whichever buffer holds it.
        EXPECT_EQ(row == decoder->row, step.from == From::kDecoder);
        for (int b = 0; b < kPitch; b++) EXPECT_EQ(row[b], step.line);
        break;
      }
      case Op::kSkip:
        EXPECT_EQ(decoder->SkipToScanline(step.line, nullptr), step.result);
        break;
      case Op::kSkipWithPause:
        EXPECT_EQ(decoder->SkipToScanline(step.line, &pause), step.result);
        break;
      case Op::kDownScale:
        decoder->DownScale(kPitch, kHeight);
        break;
      case Op::kDownScaleFailing:
        // Armed right before the call so that the refusal falls inside DownScale; the count of
        // failures afterwards confirms that it did.
        allocator.FailRequestNumber(1);
        decoder->DownScale(kPitch, kHeight);
        EXPECT_EQ(allocator.failures, 1);
        break;
      case Op::kFailRewinds:
        decoder->rewind_fails = true;
        break;
    }
    EXPECT_EQ(decoder->rewinds, step.rewinds);
    EXPECT_EQ(decoder->next_lines, step.next_lines);
  }
  // The decoder has to go before the count, since a cache it still held would be a live block.
  decoder.reset();
  EXPECT_EQ(allocator.live_blocks, 0);
}

TEST(Scanline, RequestSequences) {
  // In "going back rewinds", row 2 costs one rewind and rows 0 to 2, so the totals are 1 and 3;
  // row 1 then needs a second rewind and two rows, giving 2 and 5. A skip to row n reads up to row
  // n - 1, so after a skip to 3 a get of row 2 decodes nothing. With the pause, each call reads
  // one row and returns 1 until the fourth finds none left and returns 0.
  const Scenario scenarios[] = {
      {"the same row twice decodes once",
       {{Op::kGet, 2, From::kDecoder, 0, 1, 3}, {Op::kGet, 2, From::kDecoder, 0, 1, 3}}},
      {"rows in order decode one each",
       {{Op::kGet, 0, From::kDecoder, 0, 1, 1},
        {Op::kGet, 1, From::kDecoder, 0, 1, 2},
        {Op::kGet, 3, From::kDecoder, 0, 1, 4}}},
      {"going back rewinds",
       {{Op::kGet, 2, From::kDecoder, 0, 1, 3}, {Op::kGet, 1, From::kDecoder, 0, 2, 5}}},
      {"a fresh decoder rewinds for row 0", {{Op::kGet, 0, From::kDecoder, 0, 1, 1}}},
      {"cached rows after DownScale leave the decoder untouched",
       {{Op::kDownScale, 0, From::kNothing, 0, 0, 0},
        {Op::kGet, 0, From::kDecoder, 0, 1, 1},
        {Op::kGet, 1, From::kDecoder, 0, 1, 2},
        {Op::kGet, 2, From::kDecoder, 0, 1, 3},
        {Op::kGet, 3, From::kDecoder, 0, 1, 4},
        {Op::kGet, 0, From::kCache, 0, 1, 4},
        {Op::kGet, 2, From::kCache, 0, 1, 4},
        {Op::kGet, 3, From::kCache, 0, 1, 4},
        {Op::kSkip, 1, From::kNothing, 0, 1, 4}}},
      {"a second DownScale to the same size keeps the cache",
       {{Op::kDownScale, 0, From::kNothing, 0, 0, 0},
        {Op::kGet, 1, From::kDecoder, 0, 1, 2},
        {Op::kDownScale, 0, From::kNothing, 0, 1, 2},
        {Op::kGet, 0, From::kCache, 0, 1, 2}}},
      {"rows outside the image give null without decoding",
       {{Op::kGet, kHeight, From::kNothing, 0, 0, 0},
        {Op::kGet, -1, From::kNothing, 0, 0, 0},
        {Op::kGet, 1000000, From::kNothing, 0, 0, 0}}},
      {"skipping stops at the last row, with and without a cache",
       {{Op::kSkip, 1000, From::kNothing, 0, 1, kHeight},
        {Op::kGet, kHeight, From::kNothing, 0, 1, kHeight},
        {Op::kDownScale, 0, From::kNothing, 0, 1, kHeight},
        {Op::kGet, 0, From::kDecoder, 0, 2, kHeight + 1},
        {Op::kSkip, kHeight + 1, From::kNothing, 0, 2, 2 * kHeight},
        {Op::kSkip, kHeight + 5, From::kNothing, 0, 2, 2 * kHeight},
        {Op::kGet, 3, From::kCache, 0, 2, 2 * kHeight}}},
      {"skipping to the next row or the current one decodes nothing",
       {{Op::kGet, 1, From::kDecoder, 0, 1, 2},
        {Op::kSkip, 2, From::kNothing, 0, 1, 2},
        {Op::kSkip, 1, From::kNothing, 0, 1, 2},
        {Op::kSkip, 3, From::kNothing, 0, 1, 3}}},
      {"the row a skip read last comes without decoding",
       {{Op::kSkip, 3, From::kNothing, 0, 1, 3}, {Op::kGet, 2, From::kDecoder, 0, 1, 3}}},
      {"a pause that answers yes interrupts the skip",
       {{Op::kSkipWithPause, 3, From::kNothing, 1, 1, 1},
        {Op::kSkipWithPause, 3, From::kNothing, 1, 1, 2},
        {Op::kSkipWithPause, 3, From::kNothing, 1, 1, 3},
        {Op::kSkipWithPause, 3, From::kNothing, 0, 1, 3}}},
      {"a failed restart gives null, and a skip decodes regardless",
       {{Op::kFailRewinds, 0, From::kNothing, 0, 0, 0},
        {Op::kGet, 0, From::kNothing, 0, 1, 0},
        {Op::kSkip, 2, From::kNothing, 0, 2, 2},
        {Op::kGet, 2, From::kDecoder, 0, 2, 3}}},
      {"a failed cache allocation still decodes",
       {{Op::kDownScaleFailing, 0, From::kNothing, 0, 0, 0},
        {Op::kGet, 0, From::kDecoder, 0, 1, 1},
        {Op::kGet, 1, From::kDecoder, 0, 1, 2},
        {Op::kGet, 0, From::kDecoder, 0, 2, 3}}},
  };
  for (const Scenario& scenario : scenarios) RunScenario(scenario);
}

}  // namespace
