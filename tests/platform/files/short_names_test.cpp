// 8.3 aliases: the names Windows gives, lookups through aliases anywhere in
// a path, both conversions, and the setting that turns them off.
#include "platform/files/short_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "tests/support/seeded_machine.h"

namespace {

// Checks 8.3 aliases from the inside out: first the functions that judge and form a single name,
// then the number a new folder receives, then whole paths converted both ways. ShortForm and
// LongForm turn a failure into text such as "error 2", so one comparison covers both the path and
// the code. Aliases depend on what is already in a folder, so the order in which folders are
// created and removed matters. The last test seeds the machine again with the setting off before
// it creates anything.
class ShortNames : public SeededMachineTest {};

// A buffer that is too small also returns a number above zero, namely the size needed, so the
// length must be below MAX_PATH before the buffer is used.
std::string ShortForm(const std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? buffer : "error " + std::to_string(GetLastError());
}

std::string LongForm(const std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = GetLongPathNameA(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? buffer : "error " + std::to_string(GetLastError());
}

TEST_F(ShortNames, AliasesAsWindowsFormsThem) {
  const struct {
    // In the last row the literal is split after \x9C because the "b" that follows would be read
    // as another hex digit. The two bytes form one character and give one underscore.
    const char* name;
    // Lower case alone does not make a name long: readme.txt counts as short.
    bool is_short;
    const char* alias;  // with number 1
  } cases[] = {
      {"README.TXT", true, ""},
      {"readme.txt", true, ""},
      {"PROGRA~1", true, ""},
      {"Program Files", false, "PROGRA~1"},
      {"a b.txt", false, "AB~1.TXT"},
      {"my.long.name.html", false, "MYLONG~1.HTM"},
      {"x+y=z.doc", false, "X_Y_Z~1.DOC"},
      {"toolong12.txt", false, "TOOLON~1.TXT"},
      {"name.text", false, "NAME~1.TEX"},
      {".profile", false, "PROFIL~1"},
      {"\xC3\x9C"
       "berblick.txt",
       false, "_BERBL~1.TXT"},
  };
  // The last dot sets off the extension and earlier ones are dropped: my.long.name.html becomes
  // MYLONGNAME and HTML, cut to MYLONG~1.HTM. The "+" and "=" in x+y=z.doc turn into underscores.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(kq::IsShortName(test.name), test.is_short);
    if (!test.is_short) {
      EXPECT_EQ(kq::ShortNameCandidate(test.name, 1), test.alias);
    }
  }
  // The base stays within eight characters, so more digits leave fewer letters: 8 - 1 - 2 = 5 for
  // ~10 and 4 for ~100.
  EXPECT_EQ(kq::ShortNameCandidate("Temp Files", 10), "TEMPF~10");
  EXPECT_EQ(kq::ShortNameCandidate("Temp Files", 100), "TEMP~100");
}

TEST_F(ShortNames, LowestFreeNumberPastNine) {
  // All ten names shorten to TEMPFI, so they compete for numbers in the order of creation.
  for (int i = 1; i <= 10; ++i) {
    const std::string folder = "C:\\Temp Files " + std::to_string(i);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  EXPECT_EQ(ShortForm("C:\\Temp Files 1"), "C:\\TEMPFI~1");
  EXPECT_EQ(ShortForm("C:\\Temp Files 9"), "C:\\TEMPFI~9");
  EXPECT_EQ(ShortForm("C:\\Temp Files 10"), "C:\\TEMPF~10");
  // A freed number is taken again by the next new name.
  ASSERT_TRUE(RemoveDirectoryA("C:\\TEMPFI~2"));
  // Number 2 is the lowest gap, so it is taken although 10 is the highest in use.
  ASSERT_TRUE(CreateDirectoryA("C:\\Temp Files 11", nullptr));
  EXPECT_EQ(ShortForm("C:\\Temp Files 11"), "C:\\TEMPFI~2");
  // Names already 8.3 keep themselves, in their case.
  ASSERT_TRUE(CreateDirectoryA("C:\\short", nullptr));
  EXPECT_EQ(ShortForm("C:\\SHORT"), "C:\\short");
}

TEST_F(ShortNames, AliasesWorkAnywhereAndRoundTrip) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Maker Name", nullptr));
  // The parents are named by alias, yet the new folder lands under the long path, as the next
  // check shows.
  ASSERT_TRUE(CreateDirectoryA("C:\\PROGRA~1\\MAKERN~1\\Sub Folder", nullptr));
  const std::string long_path = "C:\\Program Files\\Maker Name\\Sub Folder";
  EXPECT_EQ(ShortForm(long_path), "C:\\PROGRA~1\\MAKERN~1\\SUBFOL~1");
  // Each part is resolved by itself, so aliases and long names may be mixed in one path.
  EXPECT_EQ(LongForm("c:\\progra~1\\Maker Name\\subfol~1"), long_path);
  EXPECT_EQ(LongForm(ShortForm(long_path)), long_path);
  EXPECT_EQ(ShortForm("C:\\Program Files\\None"), "error 2");

  // Too small: the size needed with the terminator, nothing written.
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(GetShortPathNameA(long_path.c_str(), small, sizeof small),
            static_cast<DWORD>(std::strlen("C:\\PROGRA~1\\MAKERN~1\\SUBFOL~1") + 1));
  EXPECT_EQ(small[0], '#');
}

TEST_F(ShortNames, SettingOffGivesLongPaths) {
  Seed({"short-names=0"});
  ASSERT_TRUE(CreateDirectoryA("C:\\Another Folder", nullptr));
  // Without aliases the call still succeeds and gives the long path back.
  EXPECT_EQ(ShortForm("C:\\Another Folder"), "C:\\Another Folder");
  EXPECT_EQ(ShortForm("C:\\ANOTHE~1"), "error 2");
}

}  // namespace
