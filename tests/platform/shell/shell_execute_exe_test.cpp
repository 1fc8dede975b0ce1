// The shell's A forms as installers call them: programs, web addresses and
// the Start menu's programs folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/core/wait.h"
#include "platform/files/file_system.h"
#include "platform/machine/transcript.h"
#include "platform/processes/process.h"
#include "platform/shell/shell_execute.h"
#include "platform/shell/special_folders.h"
#include "tests/support/process_runner.h"
#include "tests/support/seeded_machine.h"

namespace {

// Placed under this path by PlaceProgram, and also the exact text expected inside the recorded
// command line.
constexpr char kInstaller[] = "C:\\Partner\\askToolbarInstaller-1.9.1.0.exe";

// Puts a program with a chosen exit status on the seeded machine and reads back what the shell
// recorded. A test can therefore check a call from both sides: by its result and handle, and by
// the events in the transcript.
class ShellExecuteExe : public SeededMachineTest {
 protected:
  // The stand-in that exits as "<its path>.exit" says, as `program`.
  void PlaceProgram(const std::string& program, const std::string& exit_line) {
    // The put command copies the program under its built name, so it has to be renamed afterwards
    // to the name the test wants.
    ASSERT_EQ(kqtest::RunKqMachine(
                  root(), {"put", "C:\\Partner", kqtest::BuiltProgram("kq-exit-file-program")})
                  .exit_status,
              0);
    std::filesystem::rename(Host("C:\\Partner\\kq-exit-file-program"), Host(program));
    // The exit line goes beside the program under its final name, because the program looks for it
    // by its own path.
    WriteHostFile(Host(program) + ".exit", exit_line);
  }

  // The transcript's events of one kind since the test began.
  static std::vector<kq::TranscriptEvent> Events(const std::string& kind) {
    std::vector<kq::TranscriptEvent> found;
    // The list is a temporary that lives as long as the loop, so matching events can be moved out
    // of it instead of copied.
    for (kq::TranscriptEvent& event : kq::ReadTranscript(0)) {
      if (event.event == kind) found.push_back(std::move(event));
    }
    return found;
  }
};

// Follows one start from the call to the program's exit status and the transcript, then repeats it
// without asking for a handle.
TEST_F(ShellExecuteExe, ProgramsStartWithTheirParametersAsGiven) {
  PlaceProgram(kInstaller, "4\n");
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = kInstaller;
  // The two leading spaces are there to show that the parameters are not trimmed: with the space
  // that follows the quoted path, three stand in the recorded command line.
  info.lpParameters = "  /tbr /verysilent toolbar=K-QT";
  info.nShow = SW_SHOW;
  ASSERT_TRUE(ShellExecuteExA(&info)) << GetLastError();
  ASSERT_NE(info.hProcess, nullptr);
  // The wait has a limit, so a program that hangs fails the test instead of stopping the whole
  // run.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kqtest::kHangGuardMilliseconds), WAIT_OBJECT_0);
  DWORD status = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &status));
  // The 4 that PlaceProgram wrote into the .exit file, so it was this program that ran.
  EXPECT_EQ(status, 4u);
  CloseHandle(info.hProcess);

  const std::vector<kq::TranscriptEvent> starts = Events("start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].image, "askToolbarInstaller-1.9.1.0.exe");
  ASSERT_EQ(starts[0].fields.size(), 3u);
  EXPECT_EQ(starts[0].fields[0],
            "\"C:\\Partner\\askToolbarInstaller-1.9.1.0.exe\"   /tbr /verysilent toolbar=K-QT");
  // The value of SW_SHOW, passed on as the window state asked for.
  EXPECT_EQ(starts[0].fields[1], "5");

  // Without SEE_MASK_NOCLOSEPROCESS no handle comes back; any verb starts it.
  info.fMask = 0;
  info.lpVerb = "runas";
  ASSERT_TRUE(ShellExecuteExA(&info));
  EXPECT_EQ(info.hProcess, nullptr);
  // ShellExecuteA returns a status number dressed as a handle, hence the cast before comparing.
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, nullptr, kInstaller, "K-QT", nullptr, SW_HIDE)),
            SE_ERR_SUCCESS);
}

TEST_F(ShellExecuteExe, AMissingProgramGivesNoHandle) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "C:\\Partner\\AskInstallChecker-1.5.0.0.exe";
  info.lpParameters = "K-QT";
  // A value that is not null, so that the check below proves the failed call cleared it.
  info.hProcess = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(ShellExecuteExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(info.hProcess, nullptr);
  // The same failure in the other form, which reports it in its return value and not through
  // GetLastError.
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "open", info.lpFile, "K-QT", nullptr, SW_SHOW)),
            SE_ERR_FNF);
  EXPECT_TRUE(Events("start").empty());
}

// An address may be opened with the verb "open" or with none, and its scheme may be in any case.
// Other verbs are refused with an error about associations.
TEST_F(ShellExecuteExe, WebAddressesOnlyReachTheTranscript) {
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "https://example.org/a?b=c",
                                                     nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_SUCCESS);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.lpFile = "HTTP://example.org/";
  EXPECT_TRUE(ShellExecuteExA(&info)) << "no verb is open";
  info.lpVerb = "print";
  EXPECT_FALSE(ShellExecuteExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "edit", "http://example.org/", nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);

  const std::vector<kq::TranscriptEvent> opened = Events("open");
  // Four calls were made, and only the two that succeeded are recorded, each address exactly as it
  // was given.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].fields, std::vector<std::string>{"https://example.org/a?b=c"});
  EXPECT_EQ(opened[1].fields, std::vector<std::string>{"HTTP://example.org/"});
  EXPECT_TRUE(Events("start").empty());
}

class SpecialFolders : public SeededMachineTest {};

// Checks the two folders first as the seeded machine has them, then after the settings were
// changed.
TEST_F(SpecialFolders, ProgramsFoldersComeFromTheSettings) {
  const struct {
    int csidl;
    std::string folder;
  } cases[] = {
      {CSIDL_PROGRAMS,
       "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {CSIDL_COMMON_PROGRAMS, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
  };
  for (const auto& c : cases) {
    char path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), c.folder);
    EXPECT_TRUE(std::filesystem::is_directory(Host(c.folder))) << "made by init";
  }
  char path[MAX_PATH];
  // A number that stands for neither of the two folders is an invalid argument, unlike a known
  // folder whose setting is empty, which gives E_FAIL below.
  EXPECT_EQ(SHGetFolderPathA(nullptr, 5, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);

  Seed({"common-programs-folder=", "programs-folder=D:\\Menu"});
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path), E_FAIL);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, "D:\\Menu");
  // The test does not make this folder itself; it must exist by the time its path has been handed
  // out.
  EXPECT_TRUE(std::filesystem::is_directory(Host("D:\\Menu")));

  const kqtest::ProcessResult refused =
      kqtest::RunKqMachine(root(), {"settings", "programs-folder", "Menu"});
  EXPECT_EQ(refused.exit_status, 1) << "not a folder of a drive";
}

}  // namespace
