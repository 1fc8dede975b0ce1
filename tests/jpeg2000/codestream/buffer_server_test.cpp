/*
 * Takes buffers from a reference-counted buffer_server and checks how its counters follow, then
 * drops the only reference, which ends the server and draws a warning if a buffer is still out.
 */
#include "jpeg2000/codestream/buffer_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {
namespace {

TEST(J2kBufferServer, AllocatesABlockPer200Buffers) {
  auto* server = new buffer_server;
  server->add_reference();
  std::vector<j2k_buffer*> taken;
  taken.push_back(server->get());
  EXPECT_EQ(server->total_buffers(), 200);
  EXPECT_EQ(server->buffers_in_use(), 1);
  EXPECT_EQ(server->peak_buffers_in_use(), 1);
  EXPECT_EQ(taken[0]->next, nullptr);
  for (int n = 1; n < 200; ++n) taken.push_back(server->get());
  EXPECT_EQ(server->total_buffers(), 200);
  // The first block is used up, so the 201st buffer brings in a second block of 200.
  taken.push_back(server->get());
  EXPECT_EQ(server->total_buffers(), 400);
  // Memory counts the 201 buffers handed out at 28 bytes each, not the 400 allocated.
  EXPECT_EQ(server->memory_in_use(), 201 * 28);
  EXPECT_TRUE(server->short_of_memory());  // no threshold set
  for (j2k_buffer* buffer : taken) server->release(buffer);
  EXPECT_EQ(server->buffers_in_use(), 0);
  // The peak stays at 201 after the releases.
  EXPECT_EQ(server->peak_buffers_in_use(), 201);
  EXPECT_TRUE(WarningsOf([&] { server->drop_reference(); }).empty());
}

TEST(J2kBufferServer, WarnsWhenDestroyedWithABufferOut) {
  auto* server = new buffer_server;
  server->add_reference();
  server->get();
  const std::vector<std::string> warnings = WarningsOf([&] { server->drop_reference(); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "The compressed data buffer server is being destroyed before all allocated buffers "
            "have been returned.  The problem is most likely connected with a bug in the "
            "code-block destruction code.");
}

}  // namespace
}  // namespace kqtest
