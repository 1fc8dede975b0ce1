/*
 * Exercises the handle table, which turns shared objects into HANDLE values. The tests register an
 * object, look it up or close it through its handle, and read GetLastError to see why a call was
 * refused. Counted keeps a global tally of living instances, so a test can tell when the table has
 * let go of an object. Tests that use the tally compare it with a value taken at their start
 * instead of with zero. SetLastError(ERROR_SUCCESS) before a refusal shows that the error came
 * from that call.
 */
#include "platform/core/handle_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Atomic because the threaded test creates and destroys Counted objects on eight threads at once.
std::atomic<int> live_objects{0};

struct Counted : kq::HandleObject {
  Counted() { ++live_objects; }
  ~Counted() override { --live_objects; }
};

struct OtherKind : kq::HandleObject {};

TEST(HandleTable, SecondCloseIsRefusedAndTheObjectIsGoneAfterTheFirst) {
  const int before = live_objects;
  HANDLE handle = kq::RegisterHandle(std::make_shared<Counted>());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(live_objects, before + 1);

  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(live_objects, before);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(kq::LookupHandle(handle), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// An object whose destructor closes a handle of its own, as a certificate
// store closes its key handles.
struct Owner : kq::HandleObject {
  // Runs while the Owner is still being built, so the inner handle is registered before the
  // Owner's own. The two are independent table entries, tied together by the destructor alone.
  HANDLE owned = kq::RegisterHandle(std::make_shared<Counted>());
  ~Owner() override { CloseHandle(owned); }
};

// Handles still open when the process exits are released with the table;
// an owner's close must then find the table whole (ASan reports otherwise).
TEST(HandleTable, OwnerLeftOpenAtExitClosesItsHandlesCleanly) {
  // The statement runs in a child process, so std::exit runs that process's static destructors and
  // leaves this one's table and tally alone.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 8; ++i) kq::RegisterHandle(std::make_shared<Owner>());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HandleTable, HandlesNeverIssuedAreRefused) {
  HANDLE issued = kq::RegisterHandle(std::make_shared<Counted>());
  const HANDLE never_issued[] = {
      nullptr,
      INVALID_HANDLE_VALUE,
      reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(issued) + 1),  // inside the object
      reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(issued) + 4000),
      &live_objects,  // a real address
  };
  for (HANDLE handle : never_issued) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(handle));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(issued));
}

TEST(HandleTable, LookupRefusesAHandleOfAnotherKind) {
  HANDLE handle = kq::RegisterHandle(std::make_shared<OtherKind>());
  EXPECT_NE(kq::LookupHandleOf<OtherKind>(handle), nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(kq::LookupHandleOf<Counted>(handle), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST(HandleTable, ObjectInUseOutlivesTheCloseOfItsHandle) {
  const int before = live_objects;
  HANDLE handle = kq::RegisterHandle(std::make_shared<Counted>());
  // The lookup returns a shared_ptr, a second owner beside the table. Closing drops the table's
  // share, so the object lives until in_use is reset.
  std::shared_ptr<Counted> in_use = kq::LookupHandleOf<Counted>(handle);
  ASSERT_NE(in_use, nullptr);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(live_objects, before + 1);
  in_use.reset();
  EXPECT_EQ(live_objects, before);
}

TEST(HandleTable, ClosedHandleValueIsNeverIssuedAgain) {
  HANDLE first = kq::RegisterHandle(std::make_shared<Counted>());
  EXPECT_TRUE(CloseHandle(first));
  for (int i = 0; i < 1000; ++i) {
    HANDLE next = kq::RegisterHandle(std::make_shared<Counted>());
    ASSERT_NE(next, first);
    EXPECT_TRUE(CloseHandle(next));
  }
}

TEST(HandleTable, ThreadsRegisterLookUpAndCloseAtOnce) {
  const int before = live_objects;
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        HANDLE handle = kq::RegisterHandle(std::make_shared<Counted>());
        if (!kq::LookupHandleOf<Counted>(handle)) ++failures;
        if (!CloseHandle(handle)) ++failures;
        // Must fail even while seven other threads register handles. A reused value would make
        // this close another thread's object.
        if (CloseHandle(handle)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(live_objects, before);
}

TEST(HandleTable, LastErrorBelongsToEachThread) {
  SetLastError(ERROR_INVALID_PARAMETER);
  // Starts at a value other than ERROR_SUCCESS, so the later check can pass only if the thread
  // wrote to it.
  DWORD seen_by_other_thread = 1;
  std::thread other([&] {
    seen_by_other_thread = GetLastError();
    CloseHandle(nullptr);  // sets the other thread's error only
  });
  other.join();
  EXPECT_EQ(seen_by_other_thread, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
