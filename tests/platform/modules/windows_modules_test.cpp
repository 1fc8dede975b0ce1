// The modules the installation programs look up at run time: kernel32's
// IsWow64Process, NetApi32's user records, shared objects loaded from a
// drive; and the account, environment and version answers beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/accounts/user_accounts.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_version.h"
#include "platform/files/file_system.h"
#include "platform/modules/module_table.h"
#include "platform/processes/create_process.h"
#include "platform/processes/environment.h"
#include "tests/support/seeded_machine.h"

namespace {

// Follows the path an installation program takes: load a module by name, fetch an export with
// GetProcAddress, cast it with kq::ExportAs, call it, and free the module. Seed sets the machine's
// answers first, so the same call can be checked under different settings. The last test asks for
// environment variables and the version directly, without a module handle.
class WindowsModules : public SeededMachineTest {};

using IsWow64ProcessFunction = BOOL (*)(HANDLE, BOOL*);
using NetUserGetInfoFunction = NET_API_STATUS (*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using NetApiBufferFreeFunction = NET_API_STATUS (*)(LPVOID);

TEST_F(WindowsModules, IsWow64ProcessAnsweredAndHidden) {
  for (const char* wow64 : {"1", "0"}) {
    Seed({std::string("wow64=") + wow64});
    const HMODULE kernel32 = LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    const auto is_wow64 =
        kq::ExportAs<IsWow64ProcessFunction>(GetProcAddress(kernel32, "IsWow64Process"));
    ASSERT_NE(is_wow64, nullptr);
    // Neither TRUE nor FALSE, so the check of the flag passes only if the call wrote to it.
    BOOL flag = 7;
    EXPECT_TRUE(is_wow64(GetCurrentProcess(), &flag));
    EXPECT_EQ(flag, std::string(wow64) == "1" ? TRUE : FALSE);
    FreeLibrary(kernel32);
  }
  // Hiding one export leaves the module loadable, here by its name in capitals and without an
  // extension.
  Seed({"hidden-modules=kernel32.dll!IsWow64Process"});
  const HMODULE kernel32 = LoadLibraryA("KERNEL32");
  ASSERT_NE(kernel32, nullptr);
  EXPECT_EQ(GetProcAddress(kernel32, "IsWow64Process"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(kernel32);
}

TEST_F(WindowsModules, UserRecordsGiveThePrivilege) {
  // The administrator setting decides the privilege of the machine's own user. An unknown user
  // gets NERR_UserNotFound whatever the setting, and the privilege in that row is not looked at.
  const struct {
    const char* administrator;
    const char16_t* user;
    NET_API_STATUS status;
    DWORD privilege;
  } cases[] = {
      {"1", u"Test User", NERR_Success, USER_PRIV_ADMIN},
      {"0", u"TEST USER", NERR_Success, USER_PRIV_USER},
      {"1", u"Somebody", NERR_UserNotFound, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.administrator);
    Seed({std::string("administrator=") + test.administrator});
    const HMODULE netapi = LoadLibraryA("NetApi32.dll");
    ASSERT_NE(netapi, nullptr);
    const auto get_info =
        kq::ExportAs<NetUserGetInfoFunction>(GetProcAddress(netapi, "NetUserGetInfo"));
    const auto free_buffer =
        kq::ExportAs<NetApiBufferFreeFunction>(GetProcAddress(netapi, "NetApiBufferFree"));
    ASSERT_TRUE(get_info && free_buffer);
    LPBYTE buffer = nullptr;
    ASSERT_EQ(get_info(nullptr, test.user, 1, &buffer), test.status);
    // Only a successful call hands over a buffer, and the caller must give it back through
    // NetApiBufferFree. The name in it has the account's own spelling: asking for "TEST USER"
    // still gives "Test User".
    if (test.status == NERR_Success) {
      const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer);
      EXPECT_EQ(info->usri1_priv, test.privilege);
      EXPECT_EQ(std::u16string(info->usri1_name), u"Test User");
      EXPECT_EQ(free_buffer(buffer), NERR_Success);
    }
    // Both function pointers came from this module, so it is freed only after their last use.
    FreeLibrary(netapi);
  }
  // The record is asked for at level 1 above; level 2 is refused.
  LPBYTE buffer = nullptr;
  EXPECT_EQ(NetUserGetInfo(nullptr, u"Test User", 2, &buffer),
            static_cast<DWORD>(ERROR_INVALID_LEVEL));

  char16_t name[32];
  // The size goes in as the room in characters and comes back as the room needed. "Test User" has
  // 9 characters, so 3 is too small and 10, with the terminator, comes back. The second call
  // passes that 10 on.
  DWORD size = 3;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 10u);
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Test User");
}

TEST_F(WindowsModules, FilesOnDrivesLoadAsSharedObjects) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Add In", nullptr));
  ASSERT_TRUE(CopyFileA(kqtest::BuiltProgram("kq-test-module.so").c_str(), "C:\\Add In\\Answer.dll",
                        FALSE));
  // Finds the file by the folder's short name, ADDIN~1 for "Add In", and in another case than it
  // was created with.
  const HMODULE module = LoadLibraryA("c:\\ADDIN~1\\answer.dll");
  ASSERT_NE(module, nullptr);
  const auto answer = kq::ExportAs<int (*)()>(GetProcAddress(module, "KqTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));

  // The file exists but is no shared object, so the error is ERROR_BAD_EXE_FORMAT and not one for
  // a missing module.
  WriteHostFile(Host("C:\\Add In\\notes.dll"), "just text");
  EXPECT_EQ(LoadLibraryA("C:\\Add In\\notes.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST_F(WindowsModules, EnvironmentAndVersionAnswerFromTheSettings) {
  Seed({"env.Extra=value", "extended-version-info=0"});
  char value[MAX_PATH];
  // A successful call returns the length without the terminator: the path has 27 characters.
  EXPECT_EQ(GetEnvironmentVariableA("COMSPEC", value, MAX_PATH), 27u);
  EXPECT_STREQ(value, "C:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(GetEnvironmentVariableA("Extra", value, MAX_PATH), 5u);
  // The filler shows whether a failed call writes. "value" needs 6 characters with its terminator,
  // so a buffer of 3 gets 6 as the answer and its first character stays "#".
  std::memset(value, '#', sizeof value);
  EXPECT_EQ(GetEnvironmentVariableA("Extra", value, 3), 6u);
  EXPECT_EQ(value[0], '#');
  // PATH and HOME are commonly set for the test process itself; the machine must not pass them
  // through.
  for (const char* missing : {"PATH", "HOME", "Other"}) {
    EXPECT_EQ(GetEnvironmentVariableA(missing, value, MAX_PATH), 0u) << missing;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  }

  // dwOSVersionInfoSize tells the call which structure it was given. With extended-version-info=0
  // the longer one is refused, while the plain one still gets its answer.
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  OSVERSIONINFOA plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  EXPECT_TRUE(GetVersionExA(&plain));
}

}  // namespace
