// The mapped file system as the installation programs meet it: names that
// compare without case, the codes Windows gives, read-only files as root,
// copies that never leave half a file, temporary names and drives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/core/last_error.h"
#include "platform/files/drives.h"
#include "platform/files/file_system.h"
#include "platform/files/wide_fopen.h"
#include "platform/files/windows_path.h"
#include "tests/support/seeded_machine.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds a small tree on drive C through the Win32-style calls themselves, then checks those calls
// from two sides: by their results and last error codes, and by the host files that Host() maps a
// Windows path to. Each test starts from the same tree: a folder with two files, an empty folder
// and a read-only file. Other processes, a file-size limit and files made directly on the host
// stand in for what an installer meets on a real machine. Error codes are read straight after the
// failing call, before another call can replace them.
class MappedFiles : public SeededMachineTest {
 protected:
  // The base class goes first, since the calls below need its drives. A failed ASSERT here makes
  // gtest skip the test body, so no test runs on half a tree.
  void SetUp() override {
    SeededMachineTest::SetUp();
    WriteHostFile(source_.Join("File.txt"), "content");
    ASSERT_TRUE(CreateDirectoryA("C:\\Dir", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Empty", nullptr));
    // TRUE refuses to replace an existing file, so a tree that was not fresh would stop the setup
    // here.
    ASSERT_TRUE(CopyFileA(source_.Join("File.txt").c_str(), "C:\\Dir\\File.txt", TRUE));
    ASSERT_TRUE(CopyFileA(source_.Join("File.txt").c_str(), "C:\\Dir\\Long Name.txt", TRUE));
    ASSERT_TRUE(CopyFileA(source_.Join("File.txt").c_str(), "C:\\ReadOnly.txt", TRUE));
    // This comes after the copy, because a copy onto a read-only file is refused.
    ASSERT_TRUE(SetFileAttributesA("C:\\ReadOnly.txt", FILE_ATTRIBUTE_READONLY));
  }

  // A folder on the host, outside the mapped drives. Its paths go to CopyFileA as they are, which
  // mixes a host source with a Windows target.
  kqtest::TempDir source_;
};

// All the cases run against one tree and all are meant to fail, so none depends on what an earlier
// one did.
TEST_F(MappedFiles, EachRefusalGivesWindowsCode) {
  char buffer[MAX_PATH];
  ULARGE_INTEGER free_bytes;
  // 3 + 257 = 260 characters, which is MAX_PATH before the terminator is counted, so the path is
  // just over the limit.
  const std::string too_long = "C:\\" + std::string(257, 'x');
  struct Case {
    const char* what;
    // Calls that report failure by a sentinel, such as INVALID_FILE_ATTRIBUTES, are compared with
    // it in the lambda, so one check fits every case.
    std::function<bool()> call;  // true when the call succeeded
    DWORD error;
  };
  // Which part of a path is missing decides the code: C:\Dir\None.txt lacks its last name and
  // gives ERROR_FILE_NOT_FOUND, while C:\None\None.txt lacks a folder on the way and gives
  // ERROR_PATH_NOT_FOUND.
  const Case cases[] = {
      {"folder over a folder", [] { return CreateDirectoryA("C:\\dir", nullptr); },
       ERROR_ALREADY_EXISTS},
      {"folder over a file", [] { return CreateDirectoryA("C:\\DIR\\file.TXT", nullptr); },
       ERROR_ALREADY_EXISTS},
      {"folder without parent", [] { return CreateDirectoryA("C:\\Missing\\Sub", nullptr); },
       ERROR_PATH_NOT_FOUND},
      {"remove a full folder", [] { return RemoveDirectoryA("C:\\Dir"); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file as folder", [] { return RemoveDirectoryA("C:\\Dir\\File.txt"); },
       ERROR_DIRECTORY},
      {"remove a drive root", [] { return RemoveDirectoryA("C:\\"); }, ERROR_ACCESS_DENIED},
      {"delete a folder", [] { return DeleteFileA("C:\\Dir"); }, ERROR_ACCESS_DENIED},
      {"delete read-only", [] { return DeleteFileA("c:/readonly.TXT"); }, ERROR_ACCESS_DENIED},
      {"delete a missing file", [] { return DeleteFileA("C:\\Dir\\None.txt"); },
       ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [] { return DeleteFileA("C:\\None\\None.txt"); },
       ERROR_PATH_NOT_FOUND},
      {"an unlisted drive", [] { return DeleteFileA("Q:\\x.txt"); }, ERROR_PATH_NOT_FOUND},
      {"a bad character", [] { return GetFileAttributesA("C:\\a<b") != INVALID_FILE_ATTRIBUTES; },
       ERROR_INVALID_NAME},
      {"a path too long", [&] { return CreateDirectoryA(too_long.c_str(), nullptr); },
       ERROR_FILENAME_EXCED_RANGE},
      {"copy onto itself by case",
       [] { return CopyFileA("C:\\Dir\\File.txt", "c:\\DIR\\FILE.TXT", FALSE); },
       ERROR_SHARING_VIOLATION},
      {"copy onto itself by alias",
       [] { return CopyFileA("C:\\Dir\\Long Name.txt", "C:\\Dir\\LONGNA~1.TXT", FALSE); },
       ERROR_SHARING_VIOLATION},
      {"copy onto read-only",
       [] { return CopyFileA("C:\\Dir\\File.txt", "C:\\ReadOnly.txt", FALSE); },
       ERROR_ACCESS_DENIED},
      {"copy that must not replace",
       [] { return CopyFileA("C:\\Dir\\File.txt", "C:\\Dir\\Long Name.txt", TRUE); },
       ERROR_FILE_EXISTS},
      {"copy of a missing file", [] { return CopyFileA("C:\\Dir\\None.txt", "C:\\x.txt", FALSE); },
       ERROR_FILE_NOT_FOUND},
      {"attributes of a missing file",
       [] { return GetFileAttributesA("C:\\Dir\\None") != INVALID_FILE_ATTRIBUTES; },
       ERROR_FILE_NOT_FOUND},
      {"space of a drive without figures",
       [&] { return GetDiskFreeSpaceExA("E:\\", &free_bytes, nullptr, nullptr); }, ERROR_NOT_READY},
      {"temporary name in a missing folder",
       [&] { return GetTempFileNameA("C:\\Missing", "Kov", 0, buffer) != 0; }, ERROR_DIRECTORY},
      {"search without a match",
       [] {
         WIN32_FIND_DATAA data;
         return FindFirstFileA("C:\\Dir\\*.none", &data) != INVALID_HANDLE_VALUE;
       },
       ERROR_FILE_NOT_FOUND},
      {"close a stale search", [] { return FindClose(reinterpret_cast<HANDLE>(0x7777)); },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Cleared so that a code left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(test.call());
    EXPECT_EQ(GetLastError(), test.error);
  }
  EXPECT_TRUE(std::filesystem::exists(Host("C:\\ReadOnly.txt")));
  // A copy onto itself that went undetected could empty the file when it opened the target, so the
  // content is checked as well as the code.
  EXPECT_EQ(ReadHostFile(Host("C:\\Dir\\Long Name.txt")), "content");
}

TEST_F(MappedFiles, NamesKeepTheirCaseAndAnotherProcessFindsThemInAny) {
  // kq-machine, another process, puts "Uninstall.exe" into a new folder.
  WriteHostFile(source_.Join("Uninstall.exe"), "program");
  // The names are written by a process with its own memory, so the lookups below can only succeed
  // from what is stored on disk.
  ASSERT_TRUE(kqtest::RunKqMachine(root(), {"put", "C:\\App Folder", source_.Join("Uninstall.exe")})
                  .ExitedWith(0));
  char long_form[MAX_PATH];
  // The long form takes each part's stored spelling, which shows that the case given to the other
  // process was kept.
  ASSERT_GT(GetLongPathNameA("c:\\APP FOLDER\\uninstall.EXE", long_form, MAX_PATH), 0u);
  EXPECT_STREQ(long_form, "C:\\App Folder\\Uninstall.exe");
  EXPECT_TRUE(DeleteFileA("c:\\app folder\\UNINSTALL.exe"));
  EXPECT_EQ(GetFileAttributesA("C:\\App Folder\\Uninstall.exe"), INVALID_FILE_ATTRIBUTES);
  // This succeeds only because the file inside has just been deleted. It also shows that a forward
  // slash separates names.
  EXPECT_TRUE(RemoveDirectoryA("C:/app folder"));
}

TEST_F(MappedFiles, SearchGivesDotsInFoldersButNotAtRoots) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\Empty\\*.*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, ".");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(FindNextFileA(find, &data));
  EXPECT_STREQ(data.cFileName, "..");
  // An empty folder yields the two dot entries and then ends, so the third step has to fail.
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  // The first close gives the handle up, so a second one is refused.
  EXPECT_FALSE(FindClose(find));

  // A set, because the order in which the root's entries arrive is not part of the check.
  std::set<std::string> at_root;
  find = FindFirstFileA("C:\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFileA has already filled in the first entry, so it is stored before the next is asked
  // for.
  do at_root.insert(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  EXPECT_EQ(at_root.count("."), 0u);
  EXPECT_EQ(at_root.count("Dir"), 1u);

  // Both the folder and the pattern ignore case: "l" meets "L", "?" meets "o", and "*" takes "
  // Name".
  find = FindFirstFileA("C:\\DIR\\l?NG*.TXT", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Long Name.txt");
  EXPECT_STREQ(data.cAlternateFileName, "LONGNA~1.TXT");
  EXPECT_EQ(data.nFileSizeLow, 7u);
  FindClose(find);
}

// Permission bits on the host do not stop root from deleting or writing, so the refusal has to
// come from the mapped file system itself.
TEST_F(MappedFiles, ReadOnlyHoldsEvenForRoot) {
  // Only READONLY was set, yet ARCHIVE is reported beside it, as for the plain file further down.
  // A folder carries no such bit.
  EXPECT_EQ(GetFileAttributesA("C:\\ReadOnly.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\Dir"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(DeleteFileA("C:\\ReadOnly.txt"));
  // NORMAL stands for no attributes at all: it clears read-only, and the file then reads back as
  // ARCHIVE.
  ASSERT_TRUE(SetFileAttributesA("C:\\ReadOnly.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\ReadOnly.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("C:\\ReadOnly.txt"));
}

TEST_F(MappedFiles, CopyKeepsExecuteBitAndAFailedCopyKeepsTheOldFile) {
  const std::string big = source_.Join("big.bin");
  // 1 MiB, sixteen times the 64 KiB limit set below, so the second copy is sure to break off
  // part-way.
  WriteHostFile(big, std::string(1 << 20, 'b'));
  std::filesystem::permissions(big, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  ASSERT_TRUE(CopyFileA(big.c_str(), "C:\\Dir\\tool.exe", FALSE));
  EXPECT_EQ(::access(Host("C:\\Dir\\tool.exe").c_str(), X_OK), 0);

  // The disk fills half-way through the copy over File.txt.
  ::signal(SIGXFSZ, SIG_IGN);
  // Going past the limit raises SIGXFSZ, which would end the process. With the signal ignored, the
  // write fails instead and the copy can report it.
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, as a process without privileges may raise that again up to the
  // hard limit.
  small.rlim_cur = 64 << 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL copied = CopyFileA(big.c_str(), "C:\\Dir\\File.txt", FALSE);
  // Saved before the limit is restored, and the limit is restored before any check, so that
  // gtest's own output is not cut off by it.
  const DWORD error = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(copied);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadHostFile(Host("C:\\Dir\\File.txt")), "content");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Host("C:\\Dir")))
    ++entries;
  // The three are File.txt, Long Name.txt and the tool.exe copied above.
  EXPECT_EQ(entries, 3u) << "no temporary copy is left behind";
}

TEST_F(MappedFiles, PathsNeverLeaveTheirDrive) {
  const std::string drive = Host("C:\\");
  // The first ".." cancels Dir, and the other two have nothing left to remove and are dropped at
  // the drive's root.
  EXPECT_EQ(Host("C:\\Dir\\..\\..\\..\\etc\\passwd"), drive + "/etc/passwd");
  EXPECT_EQ(Host("..\\..\\x"), drive + "/x");  // relative to the folder C:\ .
  // From here a bare name starts in C:\Dir, while a leading backslash still means the root of the
  // current drive. The folder is set back below so that later relative names do not depend on it.
  kq::SetCurrentWindowsFolder("C:\\Dir");
  EXPECT_EQ(Host("File.txt"), drive + "/Dir/File.txt");
  EXPECT_EQ(Host("\\Empty"), drive + "/Empty");
  kq::SetCurrentWindowsFolder("C:\\");
  // A host path, as the converter's dialogs give it, is the host's.
  EXPECT_EQ(Host("/tmp/x.pdf"), "/tmp/x.pdf");
}

TEST_F(MappedFiles, TemporaryNamesAreUniqueAcrossProcesses) {
  char path[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, path);
  ASSERT_EQ(std::string(path, length), "C:\\Users\\Test User\\AppData\\Local\\Temp\\");
  // Too small: the size needed, nothing written.
  std::memset(path, '#', sizeof path);
  // On success the length leaves out the terminator, but the size asked for includes it, hence the
  // one more.
  EXPECT_EQ(GetTempPathA(5, path), length + 1);
  EXPECT_EQ(path[0], '#');

  constexpr int kProcesses = 4;
  constexpr int kNamesEach = 50;
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  for (int i = 0; i < kProcesses; ++i) {
    // The child leaves through _exit, so it runs neither gtest's remaining tests nor destructors
    // that would remove folders the parent still uses.
    if (::fork() == 0) {
      ::close(pipes[0]);
      for (int n = 0; n < kNamesEach; ++n) {
        char name[MAX_PATH];
        const bool made =
            GetTempFileNameA("C:\\Users\\Test User\\AppData\\Local\\Temp", "Kov", 0, name) != 0;
        // Each name goes out in a single write far shorter than PIPE_BUF, which the system keeps
        // whole, so lines from different children do not mix.
        const std::string line = std::string(made ? name : "failed") + "\n";
        if (::write(pipes[1], line.data(), line.size()) < 0) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  ::close(pipes[1]);
  std::string all;
  char chunk[4096];
  // Reading ends once every write end is closed, which is why the parent closes its own first. It
  // also comes before the wait, as a child could otherwise block on a full pipe.
  for (ssize_t got; (got = ::read(pipes[0], chunk, sizeof chunk)) > 0;) all.append(chunk, got);
  ::close(pipes[0]);
  while (::wait(nullptr) > 0) {
  }
  std::set<std::string> names;
  for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string name = all.substr(start, end - start);
    // Searching backwards from position 0 tests for a prefix. A "failed" line is caught here too.
    EXPECT_EQ(name.rfind("C:\\Users\\Test User\\AppData\\Local\\Temp\\Kov", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // Asked with number 0, the call creates the file, and that is what reserves the name against
    // the other processes.
    EXPECT_NE(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES) << name;
    names.insert(name);
  }
  // The set drops duplicates, so a single clash among the 4 × 50 = 200 names would lower the
  // count.
  EXPECT_EQ(names.size(), static_cast<size_t>(kProcesses * kNamesEach));
}

TEST_F(MappedFiles, EveryTemporaryNumberTakenGivesFileExists) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Full", nullptr));
  const std::string folder = Host("C:\\Full");
  // Takes all 65535 numbers directly on the host, in the form the call gives them: upper-case hex
  // without padding, so 42 becomes T2A.tmp.
  for (unsigned number = 1; number <= 0xFFFF; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "/T%X.tmp", number);
    ::close(::open((folder + name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  char buffer[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA("C:\\Full", "T", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // A number given by the caller is used as it is. T2A.tmp already exists, yet the name is
  // returned, since no free one is looked for.
  EXPECT_EQ(GetTempFileNameA("C:\\Full", "T", 0x2A, buffer), 0x2Au);
  EXPECT_STREQ(buffer, "C:\\Full\\T2A.tmp");
}

TEST_F(MappedFiles, DrivesAnswerFromTheSetting) {
  char roots[32];
  std::memset(roots, '#', sizeof roots);
  // Three roots of four characters each, terminator included, make 12, and the closing null makes
  // 13. The size needed counts that last null, but the length returned on success does not.
  EXPECT_EQ(GetLogicalDriveStringsA(5, roots), 13u);
  EXPECT_EQ(roots[0], '#');
  ASSERT_EQ(GetLogicalDriveStringsA(sizeof roots, roots), 12u);
  // The length is given because the text holds nulls, at which a plain literal would end.
  EXPECT_EQ(std::string(roots, 13), std::string("C:\\\0D:\\\0E:\\\0\0", 13));
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("e:"), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
  ULARGE_INTEGER available, total, total_free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("D:\\", &available, &total, &total_free));
  // The figures are in MiB, and the shift by 20 turns them into bytes: 40960 MiB is 40 GiB.
  EXPECT_EQ(total.QuadPart, 40960ull << 20);
  EXPECT_EQ(total_free.QuadPart, 30720ull << 20);
  EXPECT_EQ(available.QuadPart, 30720ull << 20);
}

TEST_F(MappedFiles, RuntimeOpenFindsFilesOnDrives) {
  FILE* file = _wfopen(u"c:\\dir\\LONGNA~1.TXT", u"rb");
  ASSERT_NE(file, nullptr);
  // Zeroed so that the seven bytes read end in a terminator for the comparison below.
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 7u);
  std::fclose(file);
  EXPECT_STREQ(text, "content");
  file = _wfopen(u"C:\\Dir\\New File.txt", u"wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  char short_form[MAX_PATH];
  // A file made through the runtime gets an alias just as one made by CopyFileA does: the space is
  // dropped and six letters are kept.
  ASSERT_GT(GetShortPathNameA("C:\\Dir\\New File.txt", short_form, MAX_PATH), 0u);
  EXPECT_STREQ(short_form, "C:\\Dir\\NEWFIL~1.TXT");
}

}  // namespace
