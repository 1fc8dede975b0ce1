// Threads started through the runtime library, and Sleep scaled by the
// machine's setting.
#include "platform/processes/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/handle_table.h"
#include "platform/core/tick_count.h"
#include "platform/core/wait.h"
#include "platform/processes/sleep.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/system_clock_ticks.h"

namespace {

class Threads : public OwnMachineRootTest {};

std::atomic<int> ran{0};

unsigned Work(void* argument) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ran += *static_cast<int*>(argument);
  return 0;
}

TEST_F(Threads, HandleSignalledAtTheEndAndClosable) {
  int step = 5;
  unsigned id = 0;
  const uintptr_t thread = _beginthreadex(nullptr, 0, &Work, &step, 0, &id);
  ASSERT_NE(thread, 0u);
  EXPECT_NE(id, 0u);
  const HANDLE handle = reinterpret_cast<HANDLE>(thread);
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 5);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

// Ten minutes scaled to less than a second, and 49 days to none: were the
// pause not scaled, the test's time-out would end it.
TEST_F(Threads, SleepIsScaledAndMovesADrivenClock) {
  WriteSettings("sleep-scale = 0.001\ntick-count = 1000+0\n");
  Sleep(600000);
  EXPECT_EQ(GetTickCount(), 601000u);

  WriteSettings("sleep-scale = 0\n");
  Sleep(0xFFFFFFFE);
  DWORD ticks = 0;
  EXPECT_TRUE(kqtest::TickCountIsTheSystemClock(ticks)) << "the system's clock is not moved";
  EXPECT_FALSE(kq::ParseSleepScale("1.5"));
  EXPECT_FALSE(kq::ParseSleepScale(".5"));
  EXPECT_EQ(kq::ParseSleepScale("0.25"), 0.25);
}

}  // namespace
