/*
 * Checks the memory manager's contract with its allocator table, its allocation hook and its
 * out-of-memory handler. Most tests put their own versions of these in place through a
 * MemoryManagerGuard, then call the Mem functions or the manager itself. Hook and handler are
 * plain functions, so they leave what they saw in globals. Recording ties those globals to one
 * test, and the logged lines are then compared in order.
 */
#include "base/memory_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/memory_guard.h"

namespace {

// One line per hook call, so a test compares the whole conversation.
struct HookLog {
  std::vector<std::string> calls;
  std::vector<unsigned char> first_byte_before_free;
};
// The hook functions use this without a null check, so manager calls that reach them must fall
// within the life of a Recording.
HookLog* g_log = nullptr;

// Blocks are shown only as "block" or "null", because addresses differ from run to run and could
// not be compared with fixed text.
std::string Describe(const char* what, const void* block, size_t size, uint32_t flags) {
  return std::string(what) + (block ? " block" : " null") + " size=" + std::to_string(size) +
         " flags=" + std::to_string(flags);
}

void AfterAlloc(MemoryManager*, void* result, size_t size, uint32_t flags) {
  g_log->calls.push_back(Describe("alloc", result, size, flags));
}
void AfterAllocTagged(MemoryManager*, void* result, size_t size, uint32_t flags, uintptr_t tag1,
                      uintptr_t tag2) {
  g_log->calls.push_back(Describe("tagged", result, size, flags) + " tags=" +
                         std::to_string(tag1) + "," + std::to_string(tag2));
}
void AfterRealloc(MemoryManager*, void* old_block, void* result, size_t size, uint32_t flags) {
  // After a successful realloc the old block may be gone, so it is tested for null but not read.
  g_log->calls.push_back(Describe("realloc", result, size, flags) +
                         (old_block ? " from block" : " from null"));
}
void BeforeFree(MemoryManager*, void* block, uint32_t flags) {
  // Reads the block: the hook must still see it alive.
  g_log->first_byte_before_free.push_back(*static_cast<unsigned char*>(block));
  // The hook is given no size for a free, so these lines show size=0.
  g_log->calls.push_back(Describe("free", block, 0, flags));
}

AllocationHook g_recording_hook = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr,
                                   BeforeFree};

int g_handler_calls = 0;
MemoryManager* g_handler_manager = nullptr;
uintptr_t g_handler_context = 0;
void CountingHandler(MemoryManager* manager, uintptr_t context) {
  ++g_handler_calls;
  g_handler_manager = manager;
  g_handler_context = context;
}

// Installs the recording hook, the counting handler (context 77) and an
// allocator that fails on demand, for one test.
struct Recording {
  // The count starts again because tests share the globals. The handler's manager and context are
  // not reset, so they mean something only once the count shows a call.
  Recording() { g_log = &log, g_handler_calls = 0; }
  ~Recording() { g_log = nullptr; }

  HookLog log;
  kqtest::FailingAllocator failing;
  // Declared last because it takes the table of `failing`, and so that it is destroyed before it.
  // The destructor body clears g_log even earlier, so blocks must be freed before a Recording
  // ends.
  kqtest::MemoryManagerGuard guard{failing.table(), &g_recording_hook, CountingHandler, 77};
};

// The hook is told of an allocation, not of a realloc from null, so a hook that tracks live blocks
// sees this one begin.
TEST(MemoryManager, ReallocOfNullIsAnAllocation) {
  Recording recording;
  void* block = MemReallocEx(nullptr, 16, 0);
  ASSERT_NE(block, nullptr);
  MemFree(block);
  EXPECT_EQ(recording.log.calls, (std::vector<std::string>{"alloc block size=16 flags=0",
                                                  "free block size=0 flags=0"}));
}

TEST(MemoryManager, FreeOfNullTellsNothing) {
  // BeforeFree reads the block it is given, so a hook call for null would also crash here.
  Recording recording;
  MemFree(nullptr);
  MemFreeEx(nullptr, 1);
  MemFreeArray(nullptr);
  EXPECT_TRUE(recording.log.calls.empty());
}

TEST(MemoryManager, FailureCallsHandlerOnlyWithoutMayFail) {
  Recording recording;
  recording.failing.fail_from = 0;  // every request fails
  // The hook hears of both failures, but the handler only of the one without the flag.
  // CountingHandler returns, so that request still ends in null.
  EXPECT_EQ(MemAllocEx(40, kMemMayFail), nullptr);
  EXPECT_EQ(g_handler_calls, 0);

  EXPECT_EQ(MemAllocEx(40, 0), nullptr);
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(g_handler_manager, GetMemoryManager());
  EXPECT_EQ(g_handler_context, 77u);

  EXPECT_EQ(recording.log.calls, (std::vector<std::string>{"alloc null size=40 flags=1",
                                                  "alloc null size=40 flags=0"}));
}

TEST(MemoryManager, TagsAndFlagsReachTheHook) {
  Recording recording;
  MemoryManager* manager = GetMemoryManager();
  void* block = manager->AllocTagged(8, 0, 11, 22);
  ASSERT_NE(block, nullptr);
  // The table inside the manager is a second way in and takes itself as the first argument. It has
  // no flags parameter, so the hook sees 0, but its calls are logged like the manager's own.
  void* via_object = manager->allocator.AllocTagged(&manager->allocator, 4, 5, 6);
  manager->allocator.Free(&manager->allocator, via_object);
  manager->Free(block, 0);
  EXPECT_EQ(recording.log.calls, (std::vector<std::string>{"tagged block size=8 flags=0 tags=11,22",
                                                  "tagged block size=4 flags=0 tags=5,6",
                                                  "free block size=0 flags=0",
                                                  "free block size=0 flags=0"}));
}

TEST(MemoryManager, HookSeesTheBlockAliveBeforeFree) {
  Recording recording;
  auto* block = static_cast<unsigned char*>(MemAlloc(4));
  ASSERT_NE(block, nullptr);
  block[0] = 0xA5;
  MemFree(block);
  EXPECT_EQ(recording.log.first_byte_before_free, std::vector<unsigned char>{0xA5});
}

TEST(MemoryManager, ZeroByteRequestsGiveUsableBlocks) {
  // The product's own allocator table: realloc(block, 0) would free the block
  // and return null, which callers take for a failure with the block intact.
  g_handler_calls = 0;
  kqtest::MemoryManagerGuard guard(nullptr, nullptr, CountingHandler, 77);
  MemoryManager* manager = GetMemoryManager();
  // Two blocks start with zero bytes, one by the plain and one by the tagged call; the third
  // shrinks from 8 bytes to 0.
  void* blocks[] = {MemAlloc(0), manager->AllocTagged(0, 0, 1, 2), MemAlloc(8)};
  for (void*& block : blocks) {
    ASSERT_NE(block, nullptr);
    block = MemReallocEx(block, 0, 0);
    ASSERT_NE(block, nullptr);  // null must always mean failure
    MemFree(block);
  }
  EXPECT_EQ(g_handler_calls, 0);
}

TEST(MemoryManager, FailedReallocKeepsTheOldBlock) {
  Recording recording;
  auto* block = static_cast<char*>(MemAlloc(6));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "kovra", 6);
  // `fail_from` is the index of the first request to fail, so setting it to the number made so far
  // lets the earlier allocation stand.
  recording.failing.fail_from = recording.failing.requests;  // from now on
  EXPECT_EQ(MemReallocEx(block, 1 << 20, 0), nullptr);
  EXPECT_STREQ(block, "kovra");
  EXPECT_EQ(recording.log.calls.back(), "realloc null size=1048576 flags=0 from block");
  EXPECT_EQ(g_handler_calls, 1);
  // A failed realloc leaves the caller owning the old block, which still has to be freed.
  MemFree(block);
}

TEST(MemoryManager, ManagedObjectsComeFromTheManager) {
  struct Probe : ManagedObject {
    int value = 3;
  };
  // Declared before the guard so that the table outlives its use.
  kqtest::CountingAllocator counting;
  kqtest::MemoryManagerGuard guard(counting.table());
  Probe* probe = new Probe;
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->value, 3);
  EXPECT_EQ(counting.live_blocks, 1);
  delete probe;
  EXPECT_EQ(counting.live_blocks, 0);
}

TEST(MemoryManager, FailedNewGivesNull) {
  // The initialiser matters: with null from operator new, setting `value` would write through
  // null. The language skips construction only when that operator is declared not to throw.
  struct Probe : ManagedObject {
    int value = 3;
  };
  kqtest::FailingAllocator failing;
  failing.fail_from = 0;
  kqtest::MemoryManagerGuard guard(failing.table());
  EXPECT_EQ(new Probe, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// The test executables' sanitizer settings: a hostile input that makes the
// library ask for gigabytes ends its test instead of passing unnoticed.
TEST(MemoryManager, AbsurdRequestEndsTheTestUnderTheSanitizer) {
  // The statement runs in a child process, so the abort does not end the test program; the text is
  // matched against the child's error output.
  EXPECT_DEATH(MemFree(MemAlloc(size_t{4} << 30)), "allocation-size-too-big");
}
#endif

TEST(MemoryManager, ExhaustionHelperEndsWithAMessage) {
  kqtest::FailingAllocator failing;
  failing.fail_from = 0;
  kqtest::MemoryManagerGuard guard(failing.table());
  // Unlike MemAllocEx, which returns null after the handler, this call must not return at all when
  // the allocator fails.
  EXPECT_DEATH(MemAllocOrDie(10), "Out of memory");
}

}  // namespace
