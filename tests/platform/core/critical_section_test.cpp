/*
 * Checks that a critical section keeps other threads out, lets its owner enter repeatedly and
 * opens again only when entries and leaves balance. The tests mix direct enter and leave calls
 * with the scoped guard, and use second threads because the owner itself would always get in.
 * Atomic flags report how far a thread has come, and threads are joined before the section they
 * use is deleted.
 */
#include "platform/core/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Long enough for a waiting thread to get in if the section let it; a
// broken section fails the test, a working one never does.
constexpr auto kChanceToGetIn = std::chrono::milliseconds(50);

void WaitUntil(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::yield();
}

TEST(CriticalSection, WaitingThreadGetsInOnlyAfterTheLastLeave) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  std::atomic<bool> waiter_started{false};
  std::atomic<bool> waiter_inside{false};

  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // recursive entry by the owner
  std::thread waiter([&] {
    waiter_started = true;
    kq::CriticalSectionGuard guard(&section);
    waiter_inside = true;
  });
  // The flag is set before the waiter tries to enter, so it proves only that the thread runs; the
  // sleep gives it time to reach the section.
  WaitUntil(waiter_started);
  std::this_thread::sleep_for(kChanceToGetIn);
  EXPECT_FALSE(waiter_inside);

  EnterCriticalSection(&section);  // the owner still gets in while the other waits
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::this_thread::sleep_for(kChanceToGetIn);
  EXPECT_FALSE(waiter_inside) << "entered while the owner still held the section once";

  // Entries held by the owner went 2, 3, 2, 1; this leave makes it 0 and lets the waiter in.
  LeaveCriticalSection(&section);
  waiter.join();
  EXPECT_TRUE(waiter_inside);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, GuardLeavesAtTheEndOfItsScope) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    kq::CriticalSectionGuard outer(&section);
    kq::CriticalSectionGuard inner(&section);
  }
  // If a guard had failed to leave, this thread would block and the join would hang.
  std::atomic<bool> other_got_in{false};
  std::thread other([&] {
    kq::CriticalSectionGuard guard(&section);
    other_got_in = true;
  });
  other.join();
  EXPECT_TRUE(other_got_in);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, SectionInsideARecordSerialisesItsUsers) {
  struct Record {
    CRITICAL_SECTION lock;
    long counter;
  } record{};
  InitializeCriticalSection(&record.lock);
  std::thread threads[4];
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < 10000; ++i) {
        kq::CriticalSectionGuard guard(&record.lock);
        kq::CriticalSectionGuard again(&record.lock);
        // Read and write are separate steps on a plain long, so two threads inside at once could
        // lose an increment and end below 4 * 10000.
        const long seen = record.counter;
        record.counter = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(record.counter, 40000);
  DeleteCriticalSection(&record.lock);
}

}  // namespace
