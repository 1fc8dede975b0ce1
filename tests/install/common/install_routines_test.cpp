// The routines both installation programs share: registry, folders, links
// and the add-in's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "install/common/addin_exports.h"
#include "install/common/folders.h"
#include "install/common/product_names.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"
#include "tests/install/install_fixture.h"

namespace {

using namespace kq_install;

class InstallRoutines : public InstallTest {
 protected:
  // Stores the bytes exactly as given, with no terminator added and no check against the type.
  // That allows values WriteRegistryValue is not used for here, such as text without its
  // terminator.
  static void SetRaw(const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }

  // Opens the key and never creates it, so asking does not change the answer of a later check.
  static bool KeyExists(HKEY root, const char* subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(InstallRoutines, ReadRegistryStringGivesTextOrTheDefault) {
  // The explicit length keeps the terminator in the string: nine characters and the zero make 10.
  // Without it the std::string would end before the zero.
  SetRaw("Plain", REG_SZ, std::string("C:\\Folder\0", 10));
  SetRaw("Unterminated", REG_SZ, "C:\\Bare");
  SetRaw("Expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7));
  // These four bytes would read as the text ABCD, so the refusal below has to come from the
  // value's type.
  SetRaw("Number", REG_DWORD, std::string("\x41\x42\x43\x44", 4));
  // With its terminator this takes 300 bytes, more than the MAX_PATH of 260, and must give the
  // default rather than a cut path. The next value takes 259 + 1 = 260 bytes and just fits.
  SetRaw("Long", REG_SZ, std::string(299, 'a') + '\0');
  SetRaw("Fits", REG_SZ, std::string(259, 'b') + '\0');
  struct Case {
    const char* subkey;
    const char* name;
    int result;
    std::string text;
  };
  // An expandable string counts as text but comes back with %TEMP% unexpanded. A wrong type, an
  // overlong value and a missing value all return 0 with the default in the buffer.
  const Case cases[] = {
      {"Software\\Test", "Plain", 1, "C:\\Folder"},
      {"Software\\Test", "Unterminated", 1, "C:\\Bare"},
      {"Software\\Test", "Expand", 1, "%TEMP%"},
      {"Software\\Test", "Fits", 1, std::string(259, 'b')},
      {"Software\\Test", "Number", 0, "default"},
      {"Software\\Test", "Long", 0, "default"},
      {"Software\\Test", "Missing", 0, "default"},
      {"Software\\Made", "Missing", 0, "default"},
  };
  for (const Case& tried : cases) {
    char buffer[MAX_PATH + 8];
    // The fill shows two things: a write past MAX_PATH would change the byte checked below, and
    // the unterminated value compares equal only if the reader adds the terminator itself.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, tried.subkey, tried.name, buffer, MAX_PATH,
                                 "default"),
              tried.result)
        << tried.name;
    EXPECT_EQ(buffer, tried.text) << tried.name;
    EXPECT_EQ(buffer[MAX_PATH], '#') << "nothing past the buffer: " << tried.name;
  }
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Made")) << "a missing key is created";
  char buffer[MAX_PATH];
  // With a null default a failed read still leaves a valid, empty string.
  EXPECT_EQ(
      ReadRegistryString(HKEY_CURRENT_USER, "Software\\Test", "Missing", buffer, MAX_PATH, nullptr),
      0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(InstallRoutines, WriteRegistryValueSizesTextAndNumbers) {
  // Four different bytes, so a value stored short or in the wrong byte order would not read back
  // equal.
  const DWORD number = 0x01020304;
  // Neither New nor Key exists yet, so the write has to create the path to the value as well.
  ASSERT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, "Software\\New\\Key", "Text", "abc", REG_SZ), 1);
  ASSERT_EQ(
      WriteRegistryValue(HKEY_CURRENT_USER, "Software\\New\\Key", "Number", &number, REG_DWORD), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\New\\Key", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks for the type and size only. For abc the size is 4, three characters
  // and the terminator.
  RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u) << "with the terminator";
  DWORD read = 0;
  size = sizeof read;
  RegQueryValueExA(key, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(read, number);
  RegCloseKey(key);

  // From here on the test runs without administrator rights, so a write under HKEY_LOCAL_MACHINE
  // must report 0.
  Seed({"administrator=0"});
  EXPECT_EQ(WriteRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Denied", "Text", "abc", REG_SZ), 0);
}

TEST_F(InstallRoutines, DeleteRegistryTreeRemovesNestedKeys) {
  for (const char* key : {"Software\\Tree\\A\\B\\C", "Software\\Tree\\A\\D", "Software\\Tree\\E"}) {
    ASSERT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, key, "V", "1", REG_SZ), 1);
  }
  // Its name begins with the text of the deleted key, so a deletion that matched by prefix would
  // take it too.
  ASSERT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, "Software\\Treetop", "V", "1", REG_SZ), 1);
  EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Treetop")) << "a sibling stays";
  // Deleting a tree that is already gone reports an error code rather than success.
  EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\Tree"),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

TEST_F(InstallRoutines, MakeDirectoryPathAndFolderExists) {
  WriteHostFile(Host("C:\\File"), "in the way");
  const std::string too_long = "C:\\" + std::string(MAX_PATH, 'x');
  struct Case {
    std::string path;
    int made;
  };
  // One column serves both checks: a path that could be made must then exist as a folder, and one
  // that could not must not. C:\File fails both, because a file by that name is not a folder.
  const Case cases[] = {
      {"C:\\Program Files", 1}, {"C:\\One\\Two\\Three\\Four", 1}, {"C:\\Trailing\\Slash\\", 1},
      {"C:\\File", 0},          {"C:\\File\\Below", 0},           {"C:/Slashed/Path", 1},
      {"C:\\Up\\..\\Over", 1},
  };
  for (const Case& tried : cases) {
    EXPECT_EQ(MakeDirectoryPath(tried.path.c_str()), tried.made) << tried.path;
    EXPECT_EQ(FolderExists(tried.path.c_str()), tried.made) << tried.path;
  }
  ASSERT_TRUE(CreateDirectoryA("C:\\Empty", nullptr));
  EXPECT_EQ(FolderExists("C:\\Empty"), 1) << "an empty folder exists";
  EXPECT_EQ(FolderExists("C:\\Empty\\"), 1);
  EXPECT_EQ(FolderExists("C:\\Missing"), 0);
  // Cleared first, so the code read after the call must have been set by the call itself.
  SetLastError(0);
  EXPECT_EQ(MakeDirectoryPath(too_long.c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(InstallRoutines, ReadStoredStringLeavesAMissingKeyMissing) {
  ASSERT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, "Software\\Test", "Plain", "C:\\Folder", REG_SZ),
            1);
  char buffer[MAX_PATH] = "#";
  EXPECT_EQ(ReadStoredString(HKEY_CURRENT_USER, "Software\\Test", "Plain", buffer, MAX_PATH), 1);
  EXPECT_STREQ(buffer, "C:\\Folder");
  // An absent key gives 0 and empties the buffer, which still holds the path from the read above.
  // Unlike ReadRegistryString, this read must not create the key.
  EXPECT_EQ(ReadStoredString(HKEY_CURRENT_USER, "Software\\Absent", "Plain", buffer, MAX_PATH), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Absent"));
}

TEST_F(InstallRoutines, OutermostMissingFolderIsTheOneMakingWouldStartAt) {
  WriteHostFile(Host("C:\\File"), "in the way");
  // Each pair holds a path and the topmost folder on it that does not exist yet. C:\Program Files
  // exists, so for C:\Program Files\Maker\Product the answer is the Maker folder. An empty answer
  // means that nothing is missing or that the path is relative.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Program Files", ""},
      {"C:\\Program Files\\Maker\\Product", "C:\\Program Files\\Maker"},
      {"C:\\Apps\\Quillet\\", "C:\\Apps"},
      // A file is there: never a folder setup made.
      {"C:\\File\\Below", "C:\\File\\Below"},
      // In the form that removal compares.
      {"C:/Apps/Quillet", "C:\\Apps"},
      {"C:\\Program Files\\.\\Maker\\\\Product", "C:\\Program Files\\Maker"},
      {"C:\\Apps\\..\\Program Files\\Maker", "C:\\Program Files\\Maker"},
      {"Relative\\Folder", ""},
  };
  for (const auto& [path, outermost] : cases) {
    // Starting from a nonempty string shows that an empty answer is really written.
    char found[MAX_PATH] = "#";
    OutermostMissingFolder(path, found);
    EXPECT_STREQ(found, outermost) << path;
  }
}

TEST_F(InstallRoutines, RemoveEmptyFoldersGoesUpToTheOneSetupMadeOnly) {
  const std::vector<std::string> chain = {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"};
  struct Case {
    const char* name;
    const char* made;
    const char* file;     // a file put into the chain first, or none
    bool folder_missing;  // the install folder itself already gone
    size_t kept;          // how many of the chain's folders stay, from the top
  };
  // The install folder is C:\A\B\C in each case. With C:\A\B recorded, C and B go and A stays, so
  // kept is 1. With no usable record only C goes and kept is 2. A file in B also stops the climb
  // there, although the record would allow going on to A.
  const Case cases[] = {
      {"all made", "C:\\A", nullptr, false, 0},
      {"made below A", "C:\\A\\B", nullptr, false, 1},
      {"nothing recorded", "", nullptr, false, 2},
      {"a drive's root", "C:\\", nullptr, false, 2},
      {"not above the folder", "C:\\Other", nullptr, false, 2},
      {"a record ending in a backslash", "C:\\A\\B\\", nullptr, false, 1},
      {"case aside", "c:\\a", nullptr, false, 0},
      {"the folder gone already", "C:\\A", nullptr, true, 0},
      {"a parent holding a file", "C:\\A", "C:\\A\\B\\kept.txt", false, 2},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    std::filesystem::remove_all(Host("C:\\A"));
    // When the install folder is already gone only C:\A\B is made, and removal must still go on to
    // the parents.
    std::filesystem::create_directories(Host(tried.folder_missing ? chain[1] : chain[2]));
    if (tried.file) WriteHostFile(Host(tried.file), "x");
    RemoveEmptyFolders(chain[2].c_str(), tried.made);
    for (size_t index = 0; index < chain.size(); ++index) {
      // kept counts from the top, so with kept 1 index 0 must exist and indexes 1 and 2 must not.
      EXPECT_EQ(Exists(chain[index]), index < tried.kept) << chain[index];
    }
  }
}

TEST_F(InstallRoutines, NormalFolderPathReadsAPathAsTheFileSystemDoes) {
  // Slashes become backslashes, doubled and trailing ones go, and the drive letter keeps its case.
  // A .. at the root stays at the root, so C:\A\..\..\B becomes C:\B. Only the root keeps its
  // final backslash. Paths without a drive and a backslash after it, and overlong ones, give an
  // empty string.
  const std::pair<std::string, const char*> cases[] = {
      {"C:\\A\\B", "C:\\A\\B"},
      {"C:/A/B/", "C:\\A\\B"},
      {"c:\\A\\\\.\\B\\\\", "c:\\A\\B"},
      {"C:\\A\\..\\..\\B", "C:\\B"},
      {"C:\\A\\..", "C:\\"},
      {"C:\\", "C:\\"},
      {"C:", ""},
      {"C:A", ""},
      {"\\A", ""},
      {"/host/folder", ""},
      {"\\\\server\\share", ""},
      {"A\\B", ""},
      {"C:\\" + std::string(MAX_PATH, 'x'), ""},
  };
  for (const auto& [path, normal] : cases) {
    char found[MAX_PATH] = "#";
    // The return value must agree with the text: true exactly when a path was produced.
    EXPECT_EQ(NormalFolderPath(path.c_str(), found), normal[0] != '\0') << path;
    EXPECT_STREQ(found, normal) << path;
  }
}

// Registry values are no proof: whatever the stored install folder and
// created folder say, only empty folders between the two go.
TEST_F(InstallRoutines, RemoveEmptyFoldersNeverWalksPastTheRecordedFolder) {
  const std::vector<std::string> folders = {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C", "C:\\X",
                                            "C:\\X\\Y"};
  struct Case {
    const char* name;
    std::string folder;
    std::string made;
    std::vector<std::string> gone;
  };
  // Both paths are compared in normal form. C:\A\..\X\Y is really C:\X\Y, which does not lie under
  // C:\A, so only Y goes. C:\A\B\..\.. is the root, which is no usable record, so only C goes.
  // C:\X\Y2 begins with the text of the install folder but is a different folder.
  const Case cases[] = {
      {"a .. out of the recorded folder", "C:\\A\\..\\X\\Y", "C:\\A", {"C:\\X\\Y"}},
      {"a record that climbs to the root", "C:\\A\\B\\C", "C:\\A\\B\\..\\..", {"C:\\A\\B\\C"}},
      {"a .. that stays above the folder", "C:\\X\\Y", "C:\\A\\..\\X", {"C:\\X\\Y", "C:\\X"}},
      {"slashes", "C:/X/Y", "C:/X", {"C:\\X\\Y", "C:\\X"}},
      {"doubled backslashes", "C:\\X\\\\Y\\", "C:\\\\X", {"C:\\X\\Y", "C:\\X"}},
      {"a host path", "C:\\X\\Y", Host("C:\\X"), {"C:\\X\\Y"}},
      {"a relative record", "C:\\X\\Y", "X", {"C:\\X\\Y"}},
      {"a record without its backslash", "C:\\X\\Y", "C:X", {"C:\\X\\Y"}},
      {"a sibling", "C:\\X\\Y", "C:\\X\\Y2", {"C:\\X\\Y"}},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    // Both trees are rebuilt for each case, since an earlier case may have removed folders from
    // either.
    std::filesystem::remove_all(Host("C:\\A"));
    std::filesystem::remove_all(Host("C:\\X"));
    std::filesystem::create_directories(Host("C:\\A\\B\\C"));
    std::filesystem::create_directories(Host("C:\\X\\Y"));
    RemoveEmptyFolders(tried.folder.c_str(), tried.made.c_str());
    for (const std::string& folder : folders) {
      // Folders not listed as gone must still be there, so removing too much fails just as
      // removing too little does.
      const bool gone = std::find(tried.gone.begin(), tried.gone.end(), folder) != tried.gone.end();
      EXPECT_EQ(Exists(folder), !gone) << folder;
    }
  }
}

TEST_F(InstallRoutines, RemoveOldShortcutsClearsBothProgramsFolders) {
  char common[MAX_PATH];
  char own[MAX_PATH];
  ASSERT_TRUE(ProgramsFolderPath(CSIDL_COMMON_PROGRAMS, common));
  ASSERT_TRUE(ProgramsFolderPath(CSIDL_PROGRAMS, own));
  // The same folder and link are put under the programs folder for all users and under the user's
  // own, and one call has to clear both.
  for (const std::string& folder : {std::string(common), std::string(own)}) {
    ASSERT_EQ(MakeDirectoryPath((folder + "\\Kovra Quillet").c_str()), 1);
    CreateShellLink((folder + "\\Kovra Quillet\\Uninstall.lnk").c_str(), "C:\\x\\uninstall.exe",
                    "Kovra Quillet Uninstall");
    ASSERT_TRUE(Exists(folder + "\\Kovra Quillet\\Uninstall.lnk"));
  }
  // Links are stored here as plain text, so target and description can be compared directly.
  EXPECT_EQ(
      ReadHostFile(Host(std::string(own) + "\\Kovra Quillet\\Uninstall.lnk")),
      "[Shell link]\r\nTarget=C:\\x\\uninstall.exe\r\nDescription=Kovra Quillet Uninstall\r\n");
  RemoveOldShortcuts();
  // The product's folder itself must go, not just the link inside it.
  EXPECT_FALSE(Exists(std::string(common) + "\\Kovra Quillet"));
  EXPECT_FALSE(Exists(std::string(own) + "\\Kovra Quillet"));
}

TEST_F(InstallRoutines, AFailedFolderLookupTouchesNothing) {
  // Empty settings make both folder lookups fail. If a failure were taken as an empty path, the
  // names appended to it would point at the drive's root, where the next lines put a folder and
  // link of the same names.
  Seed({"common-programs-folder=", "programs-folder="});
  ASSERT_EQ(MakeDirectoryPath("C:\\Kovra Quillet"), 1);
  WriteHostFile(Host("C:\\Kovra Quillet\\Uninstall.lnk"), "link");
  RemoveOldShortcuts();
  DeleteSpecialFolderFile(CSIDL_PROGRAMS, kUninstallLink);
  EXPECT_TRUE(Exists("C:\\Kovra Quillet\\Uninstall.lnk")) << "not at the drive's root";
}

TEST_F(InstallRoutines, CallAddinExportAnswersByTheExport) {
  Prepare();
  const std::string addin = std::string(kMedia) + "\\kvc_wordaddin.dll";
  // The second argument chooses the export: 1 registers and 0 unregisters. The .registered file
  // beside the library shows which one ran, as the return value is 1 for both.
  EXPECT_EQ(CallAddinExport(addin.c_str(), 1), 1);
  EXPECT_TRUE(Exists(addin + ".registered"));
  EXPECT_EQ(CallAddinExport(addin.c_str(), 0), 1);
  EXPECT_FALSE(Exists(addin + ".registered"));

  const kqtest::ProcessResult put = kqtest::RunKqMachine(
      root(), {"put", "C:\\Failing", kqtest::BuiltProgram("kq-registration-exports-failing.so")});
  // Makes sure the library was put in place, so the 0 below comes from its failing export and not
  // from a missing file.
  ASSERT_TRUE(put.ExitedWith(0)) << put.err;
  EXPECT_EQ(CallAddinExport("C:\\Failing\\kq-registration-exports-failing.so", 1), 0);
  // A library that cannot be found gives 0 as well, the same answer as a failing export.
  EXPECT_EQ(CallAddinExport("C:\\Missing\\addin.dll", 1), 0);
}

}  // namespace
