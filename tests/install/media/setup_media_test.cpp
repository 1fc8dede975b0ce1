// The media folder that setup installs from, with its stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/modules/module_table.h"
#include "tests/support/process_runner.h"
#include "tests/support/seeded_machine.h"

namespace {

namespace fs = std::filesystem;

using RegistrationExport = int32_t (*)();

std::string MediaFolder() { return kqtest::BinaryDirectory() + "/../media"; }

class SetupMedia : public SeededMachineTest {
 protected:
  void Put(const std::string& folder, const std::string& host_file) {
    // A failure ends Put but not the test that called it, which then fails at loading or running
    // the file.
    ASSERT_TRUE(kqtest::RunKqMachine(root(), {"put", folder, host_file}).ExitedWith(0));
  }

  // Calls an export of the add-in at `path`; the loader's result first.
  static int32_t CallExport(const std::string& path, const char* name) {
    // Each call loads and frees the module anew, so registering and unregistering can share
    // nothing but what is on disk.
    HMODULE module = LoadLibraryA(path.c_str());
    EXPECT_NE(module, nullptr) << path;
    if (!module) return -1;
    const auto entry = kq::ExportAs<RegistrationExport>(GetProcAddress(module, name));
    EXPECT_NE(entry, nullptr) << name;
    // -1 stands for a missing module or export; it differs from both results the tests expect, 0
    // and 0x80004005.
    const int32_t result = entry ? entry() : -1;
    FreeLibrary(module);
    return result;
  }

  // Runs a media program as `kq-machine run` does, with its exit file.
  kqtest::ProcessResult RunWithExitFile(const std::string& name, const char* exit_line) {
    Put("C:\\Media", MediaFolder() + "/" + name);
    // Null writes no file, while an empty string writes an empty one; the first ends with status
    // 0, the second counts as malformed.
    if (exit_line) WriteHostFile(Host("C:\\Media\\" + name) + ".exit", exit_line);
    // The command line is one argument, with quotes around the program's path inside it.
    return kqtest::RunKqMachine(root(), {"run", "\"C:\\Media\\" + name + "\" K-QT"});
  }
};

TEST_F(SetupMedia, EveryFileIsThere) {
  for (const char* name :
       {"Mervane.exe", "AskInstallChecker-1.5.0.0.exe", "askToolbarInstaller-1.9.1.0.exe",
        "KVX_ProxyProcess.exe", "KVX_ProxyProcess64.exe", "kvc_wordaddin.dll", "kvdfcjk.bin"}) {
    EXPECT_TRUE(fs::is_regular_file(MediaFolder() + "/" + name)) << name;
  }
  for (const char* name :
       {"vpr_drv.dll", "vpr_ui.dll", "vpr_drv64.dll", "vpr_ui64.dll", "vpr_pnt.txt"}) {
    EXPECT_EQ(ReadHostFile(MediaFolder() + "/" + name), name);
  }
  const std::string cjk_data = ReadHostFile(MediaFolder() + "/kvdfcjk.bin");
  // The checks below read up to byte 15 and substr throws past the end, so a short file must stop
  // the test here.
  ASSERT_GE(cjk_data.size(), 20u);
  EXPECT_EQ(cjk_data.substr(0, 4), "KVFC");
  // The length is given because a plain literal would end at its first zero byte. 4C 00 00 00 is
  // 76, low byte first.
  EXPECT_EQ(cjk_data.substr(12, 4), std::string("\x4C\0\0\0", 4)) << "76-byte entries";
  EXPECT_NE(cjk_data.substr(8, 4), std::string(4, '\0')) << "entries written at build time";
}

TEST_F(SetupMedia, AddinExportsCreateAndRemoveTheirMarker) {
  Put("C:\\Program Files\\Product", MediaFolder() + "/kvc_wordaddin.dll");
  const std::string addin = "C:\\Program Files\\Product\\kvc_wordaddin.dll";
  const std::string marker = Host(addin) + ".registered";
  EXPECT_EQ(CallExport(addin, "DllRegisterServer"), 0);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(CallExport(addin, "DllUnregisterServer"), 0);
  EXPECT_FALSE(fs::exists(marker));

  Put("C:\\Failing", kqtest::BuiltProgram("kq-registration-exports-failing.so"));
  const std::string failing = "C:\\Failing\\kq-registration-exports-failing.so";
  // 0x80004005 is E_FAIL; the literal is unsigned, and the cast gives the negative number that the
  // export returns.
  EXPECT_EQ(CallExport(failing, "DllRegisterServer"), static_cast<int32_t>(0x80004005));
  EXPECT_EQ(CallExport(failing, "DllUnregisterServer"), static_cast<int32_t>(0x80004005));
  EXPECT_FALSE(fs::exists(Host(failing) + ".registered"));
}

TEST_F(SetupMedia, PartnerStandInExitsAsItsFileSays) {
  // The pause is a plain Sleep, which leaves no trace but the time it takes:
  // a lower bound holds however busy the machine is, as load only adds to it.
  const auto started = std::chrono::steady_clock::now();
  // The exit file holds the status and then the pause in milliseconds, so this run ends with 7
  // after at least 500 ms.
  kqtest::ProcessResult run = RunWithExitFile("AskInstallChecker-1.5.0.0.exe", "7 500\n");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_TRUE(run.ExitedWith(7)) << run.err;
  EXPECT_EQ(run.out, "AskInstallChecker-1.5.0.0.exe 7\n");

  run = RunWithExitFile("askToolbarInstaller-1.9.1.0.exe", nullptr);
  EXPECT_TRUE(run.ExitedWith(0)) << "no exit file";
  // In turn: a word for the status, a negative pause, a third field, and nothing at all. Each ends
  // with 1 and the usage text rather than a status from the file.
  for (const char* malformed : {"seven\n", "7 -1\n", "7 500 9\n", ""}) {
    run = RunWithExitFile("KVX_ProxyProcess.exe", malformed);
    EXPECT_TRUE(run.ExitedWith(1)) << malformed;
    EXPECT_NE(run.err.find("STATUS [MILLISECONDS]"), std::string::npos) << malformed;
  }
}

}  // namespace
