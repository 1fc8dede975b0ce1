// The module's source over the caller's bytes.
#include "codec/jpx_memory_source.h"

#include <gtest/gtest.h>

namespace kqtest {
namespace {

TEST(JpxModule, MemorySourceStaysInsideItsBytes) {
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  JpxMemorySource source(data, 5);
  uint8_t out[8] = {};
  EXPECT_EQ(source.query_capabilities(), 3);
  EXPECT_EQ(source.read(out, 3), 3);
  EXPECT_EQ(source.tell(), 3);
  EXPECT_EQ(source.read(out, 8), 2);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(source.read(out, 8), 0);
  EXPECT_FALSE(source.seek(-1));  // never before the bytes
  EXPECT_EQ(source.tell(), 5);
  EXPECT_TRUE(source.seek(100));  // past the end: nothing to read
  EXPECT_EQ(source.read(out, 8), 0);
  EXPECT_TRUE(source.seek(4));
  EXPECT_EQ(source.read(out, 8), 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_TRUE(source.close());
  EXPECT_EQ(source.tell(), -1);
  EXPECT_EQ(source.read(out, 8), 0);
}

}  // namespace
}  // namespace kqtest
