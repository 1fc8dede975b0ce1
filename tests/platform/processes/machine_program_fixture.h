// A seeded machine with the test program installed as
// "C:\Program Files\Tool.exe", and helpers to run and follow it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/files/file_system.h"
#include "platform/processes/create_process.h"
#include "platform/processes/process.h"
#include "tests/support/process_runner.h"
#include "tests/support/seeded_machine.h"
#include "tests/support/temp_dir.h"

class MachineProgramTest : public SeededMachineTest {
 protected:
  void SetUp() override {
    SeededMachineTest::SetUp();
    ASSERT_TRUE(CopyFileA(kqtest::BuiltProgram("kq-test-program").c_str(),
                          "C:\\Program Files\\Tool.exe", FALSE));
  }

  // Where the programs record what they were given.
  std::string record_file() const { return folder_.Join("record"); }

  // The record file's lines.
  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    const std::string text = ReadHostFile(record_file());
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // Starts a line with CreateProcessA; false with the error in `*error`.
  static bool Start(std::string line, DWORD flags, PROCESS_INFORMATION* started,
                    DWORD* error = nullptr) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const BOOL result = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags,
                                       nullptr, nullptr, &startup, started);
    if (error) *error = result ? 0 : GetLastError();
    return result != 0;
  }

  // Waits for a started program and returns its exit code.
  static DWORD Finish(PROCESS_INFORMATION* started) {
    EXPECT_EQ(WaitForSingleObject(started->hProcess, kqtest::kHangGuardMilliseconds),
              WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(started->hProcess, &code));
    CloseHandle(started->hProcess);
    CloseHandle(started->hThread);
    return code;
  }

  // Polls `condition` until it holds; only a hang makes it give up, never a
  // busy machine.
  template <typename Condition>
  static bool Eventually(Condition condition) {
    return kqtest::PollUntil(condition, std::chrono::milliseconds(5));
  }

 private:
  kqtest::TempDir folder_;
};
