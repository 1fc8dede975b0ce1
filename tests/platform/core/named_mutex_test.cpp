// Named mutexes shared between the processes of the machine, and their
// ownership by threads.
#include "platform/core/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/registry/registry.h"
#include "tests/support/mutex_holder.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NamedMutex : public OwnMachineRootTest {};

// A wait in another thread, so that the test can see whether it ends.
std::future<DWORD> WaitElsewhere(HANDLE mutex, DWORD milliseconds) {
  // std::launch::async forces a separate thread. Ownership is per thread, so a wait on the calling
  // thread would succeed at once if that thread already held the mutex.
  return std::async(std::launch::async, [=] {
    const DWORD result = WaitForSingleObject(mutex, milliseconds);
    // The release has to happen on the thread that acquired. Without it the thread would end as
    // owner and the next waiter would get WAIT_ABANDONED.
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
    return result;
  });
}

TEST_F(NamedMutex, AlreadyExistsWhileAnyProcessHasTheName) {
  {
    kqtest::MutexHolder holder("KVCTOOLBAR");
    ASSERT_EQ(holder.creation(), "new");
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "KVCTOOLBAR");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // A stale error is planted so that ERROR_SUCCESS after the next create proves the call cleared
    // it.
    SetLastError(ERROR_INVALID_HANDLE);
    const HANDLE other_case = CreateMutexA(nullptr, FALSE, "kvctoolbar");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "names are case-sensitive";
    CloseHandle(other_case);
    EXPECT_TRUE(holder.Release());
    // This process still has the name open.
    const HANDLE second = CreateMutexW(nullptr, FALSE, u"KVCTOOLBAR");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    CloseHandle(mutex);
  }
  // The holder and this process's handles from the block above are gone by now, so the name has no
  // user left and the create has to count as new.
  SetLastError(ERROR_INVALID_HANDLE);
  const HANDLE fresh = CreateMutexW(nullptr, FALSE, u"KVCTOOLBAR");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "a fresh create clears it";
  kqtest::MutexHolder holder("KVCTOOLBAR");
  EXPECT_EQ(holder.creation(), "existing");
  CloseHandle(fresh);
}

TEST_F(NamedMutex, WaitsForTheOwnerInAnotherProcess) {
  kqtest::MutexHolder holder("KVBC_SC_MUTEX");
  ASSERT_EQ(holder.AwaitOwnership(), "acquired");
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"KVBC_SC_MUTEX");
  ASSERT_NE(mutex, nullptr);

  const Clock::time_point start = Clock::now();
  // The steady clock shows that the time-out does not end early. The zero time-out that follows is
  // a plain poll.
  EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_TIMEOUT);
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);

  // No result within 200 ms shows the wait is blocked. get() then returns only once the holder's
  // release lets the waiting thread through.
  std::future<DWORD> waiting = WaitElsewhere(mutex, INFINITE);
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  EXPECT_TRUE(holder.Release());
  EXPECT_EQ(waiting.get(), WAIT_OBJECT_0);

  // And the other way round: the holder waits for this process.
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  kqtest::MutexHolder second("KVBC_SC_MUTEX");
  EXPECT_EQ(second.creation(), "existing");
  // An empty string means that no ownership was reported within the 200 ms, because this thread
  // still holds the mutex.
  EXPECT_EQ(second.AwaitOwnership(200ms), "");
  ASSERT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(second.AwaitOwnership(), "acquired");
  EXPECT_TRUE(second.Release());
  CloseHandle(mutex);
}

TEST_F(NamedMutex, AnOwnerThatDiesLeavesItAbandoned) {
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"KVBC_SC_MUTEX");
  {
    kqtest::MutexHolder holder("KVBC_SC_MUTEX");
    ASSERT_EQ(holder.AwaitOwnership(), "acquired");
    holder.Kill();
  }
  // WAIT_ABANDONED still grants ownership. The next wait by the same thread raises the count from
  // 1 to 2, which is why two releases follow.
  EXPECT_EQ(WaitForSingleObject(mutex, kqtest::kHangGuardMilliseconds), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "owned, so taken again at once";
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  // The abandoned state is reported to one waiter and does not stick: after proper releases a wait
  // gives the ordinary result.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "released properly this time";
  ASSERT_TRUE(ReleaseMutex(mutex));

  // A thread of this process that ends as owner abandons it too.
  std::thread([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  // join() has already seen the thread end, so a zero time-out is enough to find the mutex
  // abandoned.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  ASSERT_TRUE(ReleaseMutex(mutex));
  kqtest::MutexHolder holder("KVBC_SC_MUTEX");
  EXPECT_EQ(holder.AwaitOwnership(), "acquired");
  EXPECT_TRUE(holder.Release());

  // Without a name, within the process alone.
  const HANDLE unnamed = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([unnamed] { EXPECT_EQ(WaitForSingleObject(unnamed, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(unnamed, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(unnamed));
  CloseHandle(unnamed);
  CloseHandle(mutex);
}

TEST_F(NamedMutex, OwnershipIsPerThreadAndCounted) {
  // The cast gives both list elements the same type, which the braced list needs to deduce one.
  for (const char16_t* name : {u"KVBC_PPT_SINGLE", static_cast<const char16_t*>(nullptr)}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    // Creation with TRUE counts as the first acquisition. The count then runs 1, 2 after the wait
    // below, 1 after the first release and 0 after the second; a third release is refused with
    // ERROR_NOT_OWNER.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitElsewhere(mutex, 0).get(), WAIT_TIMEOUT) << "created as owned";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitElsewhere(mutex, 0).get(), WAIT_TIMEOUT) << "still held once";

    // The error is read inside the lambda because the last error belongs to the thread that made
    // the call.
    std::async(std::launch::async, [mutex] {
      EXPECT_FALSE(ReleaseMutex(mutex));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).get();

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitElsewhere(mutex, 0).get(), WAIT_OBJECT_0);
    CloseHandle(mutex);
  }

  // Initial ownership is only for the creator of a new mutex.
  const HANDLE first = CreateMutexW(nullptr, FALSE, u"KVBC_COM_INIT");
  // TRUE is ignored here since the name exists already. Had it been honoured, this thread would
  // own the mutex and the wait from another thread through first would time out.
  const HANDLE second = CreateMutexW(nullptr, TRUE, u"KVBC_COM_INIT");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitElsewhere(first, 0).get(), WAIT_OBJECT_0);
  CloseHandle(second);
  CloseHandle(first);
}

TEST_F(NamedMutex, BadHandlesFail) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
  const HANDLE closed = CreateMutexW(nullptr, FALSE, u"closed");
  CloseHandle(closed);
  // Covers null, a closed handle, a live registry key that is no mutex, and INVALID_HANDLE_VALUE.
  // With INFINITE, a handle wrongly accepted could hang the test, so the refusal has to come
  // before any waiting.
  for (HANDLE handle :
       {static_cast<HANDLE>(nullptr), closed, static_cast<HANDLE>(key), INVALID_HANDLE_VALUE}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseMutex(handle));
  }
  RegCloseKey(key);
}

TEST_F(NamedMutex, AnyNameOfUpTo260CharactersIsItsOwn) {
  // This letter takes two bytes in UTF-8, so 260 of them make 520 bytes, more than the 255 that
  // common Linux file systems allow for one file name.
  const std::u16string long_name(260, u'\u00E9');
  // The names hold path separators, parent steps and a percent sequence next to a real backslash,
  // so two names that were mapped to one file, or a path taken literally, would show up.
  const std::u16string names[] = {
      long_name,       long_name.substr(0, 259),  // a prefix of another name's lock file path
      u"../../escape", u"Global\\KVCTOOLBAR",    u"KVCTOOLBAR%005C", u"a/b",
  };
  // All handles stay open until every name is created. If two names shared a mutex, the later
  // create would report ERROR_ALREADY_EXISTS.
  std::vector<HANDLE> handles;
  for (const std::u16string& name : names) {
    SetLastError(ERROR_INVALID_HANDLE);
    handles.push_back(CreateMutexW(nullptr, TRUE, name.c_str()));
    ASSERT_NE(handles.back(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << handles.size();
  }
  for (HANDLE handle : handles) {
    EXPECT_TRUE(ReleaseMutex(handle));
    CloseHandle(handle);
  }
  // One character more, 261, is refused outright with a null handle instead of being cut to 260,
  // which would make it the same mutex as long_name.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, (long_name + u"x").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

}  // namespace
