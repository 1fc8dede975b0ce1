// Every test executable starts here: the simulated machine lives in a fresh
// temporary folder, so no test reaches the user's machine root.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Death tests fork; the threadsafe style re-executes the binary and is the
  // one that works with the sanitizers and with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The tools that make fixtures and check results keep their thread pools
  // to one thread: on a loaded machine more threads only multiply their cost.
  setenv("MAGICK_THREAD_LIMIT", "1", 0);
  setenv("OMP_NUM_THREADS", "1", 0);

  // A death-test child re-runs main: it keeps its parent's scratch folder,
  // which the parent removes.
  if (const char* inherited = std::getenv("KQ_TEST_SCRATCH")) {
    setenv("KQ_MACHINE_ROOT", (std::string(inherited) + "/machine").c_str(), 1);
    return RUN_ALL_TESTS();
  }

  const std::string scratch = kqtest::MakeTempDir("kq-tests");
  setenv("KQ_TEST_SCRATCH", scratch.c_str(), 1);
  setenv("KQ_MACHINE_ROOT", (scratch + "/machine").c_str(), 1);

  const int result = RUN_ALL_TESTS();
  kqtest::RemoveTree(scratch);
  return result;
}
