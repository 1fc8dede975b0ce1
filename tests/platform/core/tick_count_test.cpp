#include "platform/core/tick_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/own_machine_root.h"
#include "tests/support/system_clock_ticks.h"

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

// The real tick count is the monotonic clock in milliseconds, and a sleep
// moves it on by at least its length.
TEST_F(TickCount, SystemClockAdvancesWithRealTime) {
  WriteSettings("tick-count = real\n");
  DWORD start = 0, end = 0;
  EXPECT_TRUE(kqtest::TickCountIsTheSystemClock(start));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(kqtest::TickCountIsTheSystemClock(end));
  EXPECT_GE(end - start, 30u);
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
