// The test runner for built programs, driven with the system's shell, since
// every process test relies on what it reports.
#include "tests/support/process_runner.h"

#include <gtest/gtest.h>

namespace {

kqtest::ProcessResult RunShell(const std::string& script, kqtest::ProcessOptions options = {}) {
  return kqtest::RunProgram("/bin/sh", {"-c", script}, options);
}

TEST(ProcessRunner, PassesInputAndEnvironmentAndCapturesOutputAndStatus) {
  kqtest::ProcessOptions options;
  options.input = std::string(200000, 'i') + "\n";  // more than a pipe holds
  options.environment = {{"KQ_RUNNER_PROBE", "probe value"}};
  const kqtest::ProcessResult result =
      RunShell("wc -c; echo \"$KQ_RUNNER_PROBE\" >&2; exit 3", options);
  EXPECT_TRUE(result.ExitedWith(3));
  EXPECT_EQ(result.out, "200001\n");
  EXPECT_EQ(result.err, "probe value\n");
}

TEST(ProcessRunner, ReportsTheSignalThatEndedTheProgram) {
  const kqtest::ProcessResult result = RunShell("kill -TERM $$");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.signal, 15);
  EXPECT_FALSE(result.ExitedWith(0));
}

TEST(ProcessRunner, EndsAProgramThatOutlivesItsTimeOut) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"silent", "exec sleep 3600"},
      {"never stops writing", "while :; do echo endless; done"},
      {"closed its output", "exec sleep 3600 >&- 2>&-"},
  };
  // Each would run for an hour or more: only the runner's kill, which the
  // signal shows, ends it before the test's own time-out.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    kqtest::ProcessOptions options;
    options.timeout = std::chrono::milliseconds(300);
    const kqtest::ProcessResult result = RunShell(row.script, options);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.signal, 9);
  }
}

TEST(ProcessRunner, MissingProgramIsNotStarted) {
  const kqtest::ProcessResult result = kqtest::RunProgram("/nonexistent/kq-program", {});
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.err.find("/nonexistent/kq-program"), std::string::npos) << result.err;
}

}  // namespace
