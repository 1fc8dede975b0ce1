// What setup checks before its first page, and where it installs to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/common/registry_routines.h"
#include "install/setup/system_check.h"
#include "tests/install/install_fixture.h"

namespace {

class SetupChecks : public InstallTest {
 protected:
  // Runs `check` while the user answers one box; the box's text, or "".
  template <typename Check>
  std::string OnlyBox(Check check, int* result) {
    const uint64_t first = kq::LastTranscriptSequence();
    kqtest::ScriptedUserDriver user({"wait msgbox", "answer ok"});
    *result = check();
    std::string text;
    for (const kq::TranscriptEvent& event : kq::ReadTranscript(first)) {
      if (event.event == "msgbox" && event.fields.size() >= 2) {
        EXPECT_EQ(event.fields[0], "Kovra Quillet Setup");
        text = event.fields[1];
      }
    }
    return text;
  }
};

TEST_F(SetupChecks, CheckSystemRefusesWithItsMessage) {
  struct Case {
    std::vector<std::string> settings;
    std::string message;  // empty: setup may go on
  };
  const Case cases[] = {
      {{}, ""},
      {{"windows-version=4.0.1381"},
       "Kovra Quillet can't support operating systems before Windows 2000. \nSetup will end. "},
      {{"windows-version=6.1.7601", "extended-version-info=0"}, ""},
      {{"extended-version-info=1", "hidden-modules=kernel32.dll"},
       "Can't get the special information(kernel32) \nSetup will end."},
      {{"hidden-modules=kernel32.dll!IsWow64Process", "wow64=0"}, ""},
      {{"hidden-modules=", "wow64=0"},
       "Kovra Quillet of this version is for 64-bit operating systems.\nPlease download the "
       "32-bit version. This Setup will end."},
      {{"wow64=1", "administrator=0"},
       "You must have administrator privileges for running the Setup program. \nSetup will end."},
  };
  for (const Case& tried : cases) {
    Seed(tried.settings);
    const std::string before = Dump();
    int result = -1;
    if (tried.message.empty()) {
      EXPECT_EQ(kq_setup::CheckSystem(), 1);
    } else {
      EXPECT_EQ(OnlyBox([] { return kq_setup::CheckSystem(); }, &result), tried.message);
      EXPECT_EQ(result, 0) << tried.message;
    }
    EXPECT_EQ(Dump(), before) << "the machine unchanged: " << tried.message;
  }
}

TEST_F(SetupChecks, DefaultInstallFolderFollowsProgramFilesDir) {
  constexpr char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  const std::string suffix = "\\Kovra Software\\Quillet";
  const std::string long240 = "D:\\" + std::string(237, 'p');
  const std::string long300 = "D:\\" + std::string(297, 'p');
  struct Case {
    const char* name;
    std::string value;  // empty: none
    DWORD type;
    std::string folder;
  };
  const Case cases[] = {
      {"present", "D:\\Programs", REG_SZ, "D:\\Programs" + suffix},
      {"missing", "", REG_SZ, "C:\\Program Files" + suffix},
      {"number", "1234", REG_DWORD, "C:\\Program Files" + suffix},
      {"240 characters", long240, REG_SZ, "C:\\Program Files" + suffix},
      {"300 characters", long300, REG_SZ, "C:\\Program Files" + suffix},
  };
  for (const Case& tried : cases) {
    kq_install::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey);
    if (!tried.value.empty()) {
      const DWORD number = 1234;
      ASSERT_EQ(kq_install::WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir",
                                               tried.type == REG_DWORD
                                                   ? static_cast<const void*>(&number)
                                                   : static_cast<const void*>(tried.value.c_str()),
                                               tried.type),
                1);
    }
    kq_setup::ResetSetupState();
    int result = -1;
    // This test program lies on no drive: its path has no backslash to cut.
    EXPECT_NE(OnlyBox([] { return kq_setup::GetDefaultInstallFolder(nullptr); }, &result)
                  .find("Error tag = GetModuleFileName("),
              std::string::npos);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(kq_setup::TheSetupState().install_folder, tried.folder) << tried.name;
  }
}

TEST_F(SetupChecks, SourceFolderIsWhereSetupLies) {
  const std::string folder = "C:\\Setup Files";
  std::filesystem::create_directories(Host(folder));
  std::filesystem::copy_file(kqtest::BuiltProgram("default-install-folder"),
                             Host(folder + "\\setup.exe"));
  const kqtest::ProcessResult run =
      kqtest::RunKqMachine(root(), {"run", "\"" + folder + "\\setup.exe\""});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  // kq-machine adds the program's exit status.
  EXPECT_EQ(run.out, "1|C:\\Program Files\\Kovra Software\\Quillet|" + folder + "\nsetup.exe 0\n");
}

}  // namespace
