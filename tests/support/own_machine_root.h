// A machine root for one test alone, so that the test may change settings
// without touching the executable's shared root.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/tick_count.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

class OwnMachineRootTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* saved = std::getenv(kq::kMachineRootVariable)) saved_root_ = saved;
    setenv(kq::kMachineRootVariable, root().c_str(), 1);
    ForgetSettings();
  }

  void TearDown() override {
    if (saved_root_) {
      setenv(kq::kMachineRootVariable, saved_root_->c_str(), 1);
    } else {
      unsetenv(kq::kMachineRootVariable);
    }
    ForgetSettings();
  }

  // Not created: the platform creates its root on first use.
  std::string root() const { return folder_.Join("machine"); }
  std::string settings_path() const { return root() + "/settings"; }

  // Writes the settings file and makes the platform read it afresh.
  void WriteSettings(const std::string& text) {
    std::string error;
    ASSERT_TRUE(kq::PrepareMachineRoot(root(), &error)) << error;
    std::ofstream(settings_path(), std::ios::binary | std::ios::trunc) << text;
    ForgetSettings();
  }

  static void ForgetSettings() {
    kq::ReloadMachineSettings();
    kq::ResetTickCount();
  }

 private:
  kqtest::TempDir folder_;
  std::optional<std::string> saved_root_;
};
