// The command shell's del, run in the machine as an uninstaller runs it:
// names split at blanks unless quoted, read-only files kept without /f,
// what stays named on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/mapped_fopen.h"
#include "tests/support/seeded_machine.h"

namespace {

class CmdDel : public SeededMachineTest {};

TEST_F(CmdDel, DeletesAsTheShellSplitsItsLine) {
  const struct {
    const char* what;
    std::vector<const char*> files;  // made before the run
    std::vector<const char*> read_only;
    const char* arguments;  // after "cmd.exe /c "
    int status;
    std::vector<const char*> kept;
    const char* error;  // a part of standard error
  } cases[] = {
      {"a quoted path with blanks",
       {"C:\\Temp Files\\a b.txt"},
       {},
       "del \"C:\\Temp Files\\a b.txt\"",
       0,
       {},
       ""},
      {"an unquoted path deletes its fragments",
       {"C:\\Temp Files\\a b.txt", "C:\\Temp", "C:\\b.txt"},
       {},
       "del C:\\Temp Files\\a b.txt",
       1,
       {"C:\\Temp Files\\a b.txt"},
       "Could Not Find Files\\a"},
      {"aliases and relative names",
       {"C:\\Temp Files\\a b.txt", "C:\\x.txt"},
       {},
       "del /q C:\\TEMPFI~1\\AB~1.TXT x.txt",
       0,
       {},
       ""},
      {"read-only without /f",
       {"C:\\ro.txt"},
       {"C:\\ro.txt"},
       "del C:\\ro.txt",
       1,
       {"C:\\ro.txt"},
       "Access is denied."},
      {"read-only with /f", {"C:\\ro.txt"}, {"C:\\ro.txt"}, "del /F /Q C:\\ro.txt", 0, {}, ""},
      {"a missing file", {}, {}, "del C:\\none.txt", 1, {}, "Could Not Find C:\\none.txt"},
      {"another command", {}, {}, "dir C:\\", 1, {}, "not supported"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (const char* file : test.files) {
      std::string folder(file);
      folder.resize(folder.find_last_of('\\'));
      CreateDirectoryA(folder.c_str(), nullptr);
      // Made as a program makes it, so that it gets its alias.
      std::fclose(kq::OpenMappedFile(file, "wb"));
    }
    for (const char* file : test.read_only) SetFileAttributesA(file, FILE_ATTRIBUTE_READONLY);
    const kqtest::ProcessResult run = kqtest::RunKqMachine(
        root(), {"run", std::string("C:\\WINDOWS\\system32\\cmd.exe /c ") + test.arguments});
    EXPECT_TRUE(run.ExitedWith(test.status)) << run.err;
    EXPECT_EQ(run.out, "cmd.exe " + std::to_string(test.status) + "\n");
    EXPECT_NE(run.err.find(test.error), std::string::npos) << run.err;
    for (const char* file : test.files) {
      const bool kept = std::find_if(test.kept.begin(), test.kept.end(), [&](const char* k) {
                          return std::string(k) == file;
                        }) != test.kept.end();
      EXPECT_EQ(GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES, kept) << file;
      SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(file);
    }
  }
}

}  // namespace
