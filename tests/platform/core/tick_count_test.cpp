#include "platform/core/tick_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/own_machine_root.h"

namespace {

// Each test has its own root and resets the clock to follow it.
using TickCount = OwnMachineRootTest;

TEST_F(TickCount, DifferenceAcrossTheWrapIsTheElapsedTime) {
  kq::DriveTickCount(0xFFFFFF00u, 0x80);
  const DWORD start = GetTickCount();
  EXPECT_EQ(start, 0xFFFFFF00u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF80u);
  const DWORD after_wrap = GetTickCount();
  EXPECT_EQ(after_wrap, 0x00000000u);
  EXPECT_EQ(GetTickCount() - start, 0x180u);  // 32-bit difference, as callers compute it
}

TEST_F(TickCount, SystemClockAdvancesWithRealTime) {
  WriteSettings("tick-count = real\n");
  // Held against the monotonic clock read around it, so a busy machine that
  // oversleeps moves both alike: the ticks follow real time, in milliseconds.
  const auto outer_start = std::chrono::steady_clock::now();
  const DWORD start = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const DWORD elapsed = GetTickCount() - start;
  const auto outer_end = std::chrono::steady_clock::now();
  const auto outer = std::chrono::duration_cast<std::chrono::milliseconds>(outer_end - outer_start);
  EXPECT_GE(elapsed, 30u);
  EXPECT_LE(elapsed, uint64_t(outer.count()) + 1);
}

// What a program run as a process sees: a time-out of 1,000,000 ms, waited
// for the way the converter waits for the default printer, ends at once.
TEST_F(TickCount, SettingDrivesTheClockSoALongTimeOutPassesInFewCalls) {
  WriteSettings("tick-count = 4294000000+250000\n");
  const DWORD start = GetTickCount();
  EXPECT_EQ(start, 4294000000u);
  int calls = 0;
  while (GetTickCount() - start < 1000000u) ++calls;
  EXPECT_EQ(calls, 3);
}

TEST_F(TickCount, SettingWithoutStepStandsStill) {
  WriteSettings("tick-count = 42\n");
  EXPECT_EQ(GetTickCount(), 42u);
  EXPECT_EQ(GetTickCount(), 42u);
}

TEST_F(TickCount, SettingValuesAreParsedStrictly) {
  struct Case {
    const char* value;
    bool valid;
    bool driven;
    DWORD start;
    DWORD step;
  };
  const Case cases[] = {
      {"real", true, false, 0, 0},
      {"0", true, true, 0, 0},
      {"4294967295+4294967295", true, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", false, false, 0, 0},
      {"5+", false, false, 0, 0},
      {"+5", false, false, 0, 0},
      {"5+6+7", false, false, 0, 0},
      {"-1", false, false, 0, 0},
      {"Real", false, false, 0, 0},
      {"", false, false, 0, 0},
      {" 5", false, false, 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.value);
    const std::optional<kq::TickCountSetting> parsed = kq::ParseTickCountSetting(row.value);
    ASSERT_EQ(parsed.has_value(), row.valid);
    if (!row.valid) continue;
    EXPECT_EQ(parsed->driven, row.driven);
    EXPECT_EQ(parsed->start, row.start);
    EXPECT_EQ(parsed->step, row.step);
  }
}

}  // namespace
