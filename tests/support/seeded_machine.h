// A machine root of the test's own, seeded by `kq-machine init` as a user
// would: drive folders, "C:\Program Files", the command shell, the
// temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/windows_path.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"

class SeededMachineTest : public OwnMachineRootTest {
 protected:
  void SetUp() override {
    OwnMachineRootTest::SetUp();
    Seed({});
  }

  // Runs init again with settings, and makes the platform read them.
  void Seed(std::vector<std::string> settings) {
    settings.insert(settings.begin(), "init");
    const kqtest::ProcessResult init = kqtest::RunKqMachine(root(), settings);
    ASSERT_TRUE(init.ExitedWith(0)) << init.err;
    ForgetSettings();
  }

  // The host path of a Windows path.
  static std::string Host(const std::string& windows) {
    kq::MappedPath mapped;
    EXPECT_TRUE(kq::MapWindowsPath(windows, &mapped)) << windows;
    return mapped.host;
  }

  static void WriteHostFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  static std::string ReadHostFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
  }
};
