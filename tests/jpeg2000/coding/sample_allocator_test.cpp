// The tile's line memory: reservations that would wrap, and creates beyond
// what was reserved, are core errors instead of lines past the buffer.
#include <gtest/gtest.h>

#include "jpeg2000/coding/sample_allocator.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

// Takes the allocator through its two phases: lines and block rows state their needs,
// finish_reservations ends that phase, and the creates then take their shares.
TEST(J2kSampleAllocator, LinesGetWhatTheyReserved) {
  sample_allocator allocator;
  sample_line lines[3];
  const int widths[3] = {1, 37, 1000};
  for (int i = 0; i < 3; ++i) lines[i].pre_create(&allocator, widths[i], i != 1, i == 0);
  allocator.reserve(true, 0, 67, 4);  // a block row of 64 + 3 samples, four lines
  allocator.finish_reservations();
  for (sample_line& line : lines) line.create();
  // Keeps the first of the four block rows; the loop creates the other three, so the creates match
  // the reservations one for one and the byte counts below can be equal.
  int16_t* rows = allocator.create_16(0, 67);
  for (int i = 1; i < 4; ++i) allocator.create_16(0, 67);
  EXPECT_EQ(allocator.bytes_used(), allocator.bytes_reserved());
  // The storage lies in order, each with its samples before and after.
  EXPECT_GE(reinterpret_cast<uint8_t*>(lines[1].words32() - 2),
            reinterpret_cast<uint8_t*>(lines[0].words16() + 1 + 8));
  EXPECT_GE(reinterpret_cast<uint8_t*>(rows), reinterpret_cast<uint8_t*>(lines[2].words32() + 1008));
  allocator.restart();
  EXPECT_TRUE(allocator.pre_creation());
  EXPECT_EQ(allocator.bytes_reserved(), 0u);
}

TEST(J2kSampleAllocator, OverreachIsACoreError) {
  kqtest::MessageCapture capture;
  struct Case {
    const char* name;
    std::function<void(sample_allocator&)> action;
    const char* error;
  };
  const char* heap = "Heap exhausted.  Unable to allocate sufficient memory.";
  const char* beyond = "Line memory asked of a tile beyond what its engines reserved.";
  const std::vector<Case> cases = {
      {"a line as wide as 32 bits allow, many times",
       [](sample_allocator& a) { a.reserve(false, 2, 0x7FFFFFFF, 0x7FFFFFFF); }, heap},
      {"sums that would wrap 32 bits",
       [](sample_allocator& a) {
         // Each line takes 2^28 samples of 4 bytes, so five need 5 * 2^30 bytes; a 32-bit sum
         // would wrap to 2^30.
         for (int i = 0; i < 5; ++i) a.reserve(false, 0, 0x10000000, 1);
       },
       heap},
      {"a negative count", [](sample_allocator& a) { a.reserve(true, 0, 8, -1); }, heap},
      {"a create beyond the reservation",
       [](sample_allocator& a) {
         a.reserve(true, 0, 16, 1);
         a.finish_reservations();
         a.create_16(0, 16);
         // The create before took all 16 reserved samples, so even one more is refused.
         a.create_16(0, 1);
       },
       beyond},
      {"a create before the buffer exists",
       [](sample_allocator& a) {
         a.reserve(false, 0, 16, 1);
         // finish_reservations has not run, so the create fails although 16 samples were reserved.
         a.create_32(0, 16);
       },
       beyond},
  };
  for (const Case& c : cases) {
    sample_allocator allocator;
    EXPECT_EQ(kqtest::CoreErrorOf([&] { c.action(allocator); }), c.error) << c.name;
  }
}

}  // namespace
