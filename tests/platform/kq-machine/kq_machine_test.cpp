// kq-machine run as a process, the way a user or a script runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine/settings_table.h"
#include "platform/spooler/spooler_faults.h"
#include "tests/support/mutation.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the built kq-machine as a child process and judges it by exit status, output, error text
// and the files it leaves behind. A test's commands share one temporary folder, so a setting
// written by one process is read back by the next. The machine root inside that folder does not
// exist at first: init or WriteSettings makes it, and several tests rely on its absence to show
// that a refused command wrote nothing. The statuses expected here are 0 for success, 1 for a
// refused value or failed lookup, 2 for misuse and 99 for a run that timed out.
class KqMachine : public testing::Test {
 protected:
  // Runs kq-machine with this test's root in KQ_MACHINE_ROOT.
  kqtest::ProcessResult Run(const std::vector<std::string>& arguments) {
    return kqtest::RunKqMachine(root(), arguments);
  }

  // A child of the temporary folder rather than the folder itself, so that a test can tell whether
  // a command created the root.
  std::string root() const { return folder_.Join("machine"); }
  std::string settings_path() const { return root() + "/settings"; }

  // Makes the root itself, so a test can plant a file without running init. Binary mode keeps CRLF
  // and damaged bytes as given, and the unnamed stream closes at the end of the statement, so the
  // text is on disk before the next Run starts.
  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(root());
    std::ofstream(settings_path(), std::ios::binary | std::ios::trunc) << text;
  }

  // A missing file reads as an empty string, so callers that compare two readings first assert
  // that init succeeded.
  std::string ReadSettings() const {
    std::ifstream file(settings_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

 private:
  kqtest::TempDir folder_;
};

// The spooler calls that fail.FUNCTION makes fail, as `settings` lists
// them after the table's keys when none is set.
const std::string kFailureLines =
    "fail.AddPrinterA =   # fails: no printer is added\n"
    "fail.AddPrinterDriverA =   # fails: no printer driver is added\n"
    "fail.DeletePrinter =   # fails: the printer is not deleted\n"
    "fail.DeletePrinterDriverA =   # fails: the printer driver is not deleted\n"
    "fail.EnumPrinterDriversA =   # fails: the printer drivers are not listed\n"
    "fail.EnumPrintersA =   # fails: the printers are not listed\n"
    "fail.EnumPrintersW =   # fails: the printers are not listed\n"
    "fail.GetDefaultPrinterA =   # fails: the default printer is not read\n"
    "fail.GetDefaultPrinterW =   # fails: the default printer is not read\n"
    "fail.GetPrinterDriverDirectoryA =   # fails: the printer driver directory is not named\n"
    "fail.OpenPrinterA =   # fails: no printer or port monitor is opened\n"
    "fail.OpenPrinterW =   # fails: no printer or port monitor is opened\n"
    "fail.SetDefaultPrinterA =   # fails: the default printer is not changed\n"
    "fail.SetDefaultPrinterW =   # fails: the default printer is not changed\n"
    "fail.XcvDataW =   # fails: the port monitor adds no port\n";

// The output of `settings`: one "key = value" line for each key of the
// table, in its order, each value one that its check accepts; then one
// "fail.FUNCTION = value  # fails: ..." line for each failure point.
void ExpectValidListing(const std::string& listing) {
  // A failed ASSERT in here leaves only this helper; the calling test goes on with the failure
  // recorded.
  std::istringstream lines(listing);
  std::string line;
  size_t index = 0;
  while (std::getline(lines, line)) {
    // Once all table keys are matched, index stays at the count, so the remaining lines must all
    // be failure points. How many of those there are is not checked here; the tests that compare
    // the exact text do that.
    if (index == kq::SettingDefinitionCount()) {
      const size_t note = line.find("  # fails: ");
      const size_t equals = line.find(" = ");
      ASSERT_NE(note, std::string::npos) << line;
      ASSERT_EQ(line.rfind("fail.", 0), 0u) << line;
      // The value lies between " = " and the two spaces before the note. In "fail.AddPrinterA = 1
      // 5  # fails: ..." the note starts 6 characters after the equals position, which leaves 6 -
      // 3 = 3 characters, "1 5". With no value set it starts 3 after, which leaves an empty
      // string.
      const std::string value = line.substr(equals + 3, note - equals - 3);
      EXPECT_TRUE(kq::FindSetting(line.substr(0, equals))->is_valid(value)) << line;
      continue;
    }
    ASSERT_LT(index, kq::SettingDefinitionCount()) << line;
    // Stepping the index once per line is what enforces the table's order: a key that is skipped,
    // repeated or moved fails the prefix check below.
    const kq::SettingDefinition& definition = kq::SettingDefinitions()[index++];
    const std::string prefix = std::string(definition.key) + " = ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_TRUE(definition.is_valid(line.substr(prefix.size()))) << line;
  }
  // Catches a listing that stops early, and an empty one, for which the loop body does not run at
  // all.
  EXPECT_EQ(index, kq::SettingDefinitionCount());
}

TEST_F(KqMachine, InitOnAnEmptyFolderGivesTheDefaults) {
  std::filesystem::create_directories(root());
  const kqtest::ProcessResult init = Run({"init"});
  ASSERT_TRUE(init.ExitedWith(0)) << init.err;

  const kqtest::ProcessResult dpi = Run({"settings", "screen-dpi"});
  ASSERT_TRUE(dpi.ExitedWith(0)) << dpi.err;
  EXPECT_EQ(dpi.out, "96\n");

  const kqtest::ProcessResult listing = Run({"settings"});
  ASSERT_TRUE(listing.ExitedWith(0)) << listing.err;
  // Compared as literal text, so a new key, a changed default or another order in the table must
  // be carried over here by hand.
  EXPECT_EQ(listing.out,
            "screen-dpi = 96\nwindows-version = 6.1.7601\nansi-code-page = 65001\n"
            "administrator = 1\ntick-count = real\nregistry-denied-keys = \n"
            "hidden-modules = \ngdiplus-fail = \n"
            "drives = C fixed 81920 40960; D fixed 40960 30720; E cdrom\nshort-names = 1\n"
            "wow64 = 1\nuser-name = Test User\nextended-version-info = 1\nfont-folders = \n"
            "sleep-scale = 1\n"
            "screen-size = 1024x768\n"
            "programs-folder = C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start "
            "Menu\\Programs\n"
            "common-programs-folder = C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\n"
            "env.COMSPEC = C:\\WINDOWS\\system32\\cmd.exe\n"
            "env.TEMP = C:\\Users\\Test User\\AppData\\Local\\Temp\n"
            "env.TMP = C:\\Users\\Test User\\AppData\\Local\\Temp\n" +
                kFailureLines);
  // The same output goes through the helper as well, which ties the literal text above to the
  // table and its checks.
  ExpectValidListing(listing.out);

  // Again on a root that exists: nothing changes.
  const std::string before = ReadSettings();
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  EXPECT_EQ(ReadSettings(), before);
}

TEST_F(KqMachine, EachKeySetAndReadBack) {
  // These values all differ from the defaults, so a command that dropped the change and answered
  // with the default would be noticed. The empty common-programs-folder shows that an empty value
  // is stored and does not bring the default back.
  const std::pair<const char*, const char*> values[] = {
      {"screen-dpi", "144"},         {"windows-version", "10.0.19045"},
      {"ansi-code-page", "936"},     {"administrator", "0"},
      {"tick-count", "4294967295+1000"},
      {"registry-denied-keys", "HKLM; HKCU\\Software"},
      {"hidden-modules", "winspool.drv!SetDefaultPrinterW"},
      {"gdiplus-fail", "GdipBitmapLockBits=3"},
      {"drives", "C fixed 100 50; Z cdrom"},
      {"short-names", "0"},
      {"wow64", "0"},
      {"user-name", "Someone Else"},
      {"extended-version-info", "0"},
      {"font-folders", "/usr/share/fonts;/tmp/fonts"},
      {"sleep-scale", "0.25"},
      {"screen-size", "800x600"},
      {"programs-folder", "D:\\Menu"},
      {"common-programs-folder", ""},
      {"env.COMSPEC", "D:\\cmd.exe"},
      {"env.TEMP", "D:\\Temp"},
      {"env.TMP", "D:\\Tmp"},
      {"env.OTHER", "any text"},
      {"fail.DeletePrinter", "2 5"},
  };
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  for (const auto& [key, value] : values) {
    SCOPED_TRACE(key);
    const kqtest::ProcessResult set = Run({"settings", key, value});
    ASSERT_TRUE(set.ExitedWith(0)) << set.err;
    const kqtest::ProcessResult read = Run({"settings", key});
    ASSERT_TRUE(read.ExitedWith(0)) << read.err;
    // The value comes back exactly as given plus one newline, so the empty one prints a lone
    // newline.
    EXPECT_EQ(read.out, std::string(value) + "\n");
  }
  const kqtest::ProcessResult listing = Run({"settings"});
  // env.OTHER was accepted and read back above, yet it has no line here, because the listing
  // covers the table's keys and the failure points. The expected failure lines are kFailureLines
  // with one line swapped: the search for "fail.DeletePrinter " needs its trailing space to mark
  // the exact name, and the text resumes at fail.DeletePrinterDriverA, the line after it.
  EXPECT_EQ(listing.out,
            "screen-dpi = 144\nwindows-version = 10.0.19045\nansi-code-page = 936\n"
            "administrator = 0\ntick-count = 4294967295+1000\n"
            "registry-denied-keys = HKLM; HKCU\\Software\n"
            "hidden-modules = winspool.drv!SetDefaultPrinterW\n"
            "gdiplus-fail = GdipBitmapLockBits=3\n"
            "drives = C fixed 100 50; Z cdrom\nshort-names = 0\nwow64 = 0\n"
            "user-name = Someone Else\nextended-version-info = 0\n"
            "font-folders = /usr/share/fonts;/tmp/fonts\nsleep-scale = 0.25\n"
            "screen-size = 800x600\n"
            "programs-folder = D:\\Menu\ncommon-programs-folder = \n"
            "env.COMSPEC = D:\\cmd.exe\nenv.TEMP = D:\\Temp\nenv.TMP = D:\\Tmp\n" +
                kFailureLines.substr(0, kFailureLines.find("fail.DeletePrinter ")) +
                "fail.DeletePrinter = 2 5  # fails: the printer is not deleted\n" +
                kFailureLines.substr(kFailureLines.find("fail.DeletePrinterDriverA")));
}

TEST_F(KqMachine, InitTakesSettingsAndChecksThemAllFirst) {
  // The good pair comes first on purpose: if pairs were applied one by one, screen-dpi=120 would
  // already have created the root when administrator=yes was refused.
  const kqtest::ProcessResult bad = Run({"init", "screen-dpi=120", "administrator=yes"});
  EXPECT_TRUE(bad.ExitedWith(1));
  EXPECT_NE(bad.err.find("bad value 'yes' for 'administrator'"), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(root()));

  const kqtest::ProcessResult good = Run({"init", "screen-dpi=120", "administrator=0"});
  ASSERT_TRUE(good.ExitedWith(0)) << good.err;
  EXPECT_EQ(Run({"settings", "screen-dpi"}).out, "120\n");
  EXPECT_EQ(Run({"settings", "administrator"}).out, "0\n");
}

TEST_F(KqMachine, BadValueInTheFileIsRefusedWithItsLine) {
  WriteSettings("# hand-edited\nscreen-dpi = 96\nwindows-version = seven\n");
  const kqtest::ProcessResult result = Run({"settings", "screen-dpi"});
  EXPECT_TRUE(result.ExitedWith(1));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "kq-machine: " + settings_path() +
                            ":3: bad value 'seven' for 'windows-version': expected "
                            "MAJOR.MINOR.BUILD such as 6.1.7601 (major and minor up to 255, "
                            "build up to 32767)\n");
}

TEST_F(KqMachine, BadValueOnTheCommandLineIsRefusedAndTheFileKept) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  const std::string before = ReadSettings();
  // The first drives row has a second number larger than its first, and the other names drive C
  // twice. The last row only reads: an unknown key is refused there just as it is when set.
  const std::vector<std::string> refused[] = {
      {"settings", "screen-dpi", "0"},
      {"settings", "ansi-code-page", "437"},
      {"settings", "tick-count", "-5"},
      {"settings", "drives", "C fixed 10 20"},
      {"settings", "drives", "C fixed; C cdrom"},
      {"settings", "sleep-scale", "1.5"},
      {"settings", "short-names", "yes"},
      {"settings", "colour", "red"},
      {"settings", "colour"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(arguments[1]);
    const kqtest::ProcessResult result = Run(arguments);
    EXPECT_TRUE(result.ExitedWith(1)) << result.err;
    EXPECT_EQ(result.err.rfind("kq-machine: ", 0), 0u) << result.err;
    // In all rows the second argument is the key, and the message has to name it.
    EXPECT_NE(result.err.find(arguments[1]), std::string::npos) << result.err;
  }
  // Checked once after all the refusals, so a single changed byte from any of them fails the test.
  EXPECT_EQ(ReadSettings(), before);
}

TEST_F(KqMachine, RootOptionWinsOverTheVariable) {
  // A sibling of the root, for example machine-other next to machine, so it too lies inside this
  // test's temporary folder.
  const std::string other = root() + "-other";
  const kqtest::ProcessResult from_variable = Run({"root"});
  ASSERT_TRUE(from_variable.ExitedWith(0)) << from_variable.err;
  EXPECT_EQ(from_variable.out, root() + "\n");
  EXPECT_FALSE(std::filesystem::exists(root())) << "printing the root must not create it";

  // The option is taken after the command or before it, with its value as a separate argument or
  // after an equals sign.
  EXPECT_EQ(Run({"root", "--root", other}).out, other + "\n");
  EXPECT_EQ(Run({"--root=" + other, "root"}).out, other + "\n");

  ASSERT_TRUE(Run({"init", "--root", other, "screen-dpi=200"}).ExitedWith(0));
  EXPECT_EQ(Run({"settings", "screen-dpi", "--root", other}).out, "200\n");
  // The init and settings calls above worked on the other root, so the one named by the variable
  // must still be absent.
  EXPECT_FALSE(std::filesystem::exists(root()));
}

TEST_F(KqMachine, UnusableRootIsRefusedByName) {
  // The text does not matter here; the call is needed to have an existing regular file to offer as
  // a root.
  WriteSettings("");
  const std::string file_root = settings_path();  // a file, not a folder
  const kqtest::ProcessResult result = Run({"settings", "--root", file_root});
  EXPECT_TRUE(result.ExitedWith(1));
  EXPECT_EQ(result.err, "kq-machine: machine root " + file_root + " is not a folder\n");
}

TEST_F(KqMachine, MisuseGivesUsageStatus) {
  // Here the shape of the command line is wrong, which gives status 2; a well-formed command with
  // a bad value gives 1. A --root with no value and one with an empty value both count as misuse.
  const std::vector<std::string> misuses[] = {
      {},
      {"format"},
      {"init", "screen-dpi"},
      {"settings", "screen-dpi", "96", "extra"},
      {"root", "extra"},
      {"root", "--root"},
      {"root", "--root="},
  };
  for (const std::vector<std::string>& arguments : misuses) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const kqtest::ProcessResult result = Run(arguments);
    EXPECT_TRUE(result.ExitedWith(2)) << result.err;
    EXPECT_EQ(result.err.rfind("kq-machine: ", 0), 0u) << result.err;
  }
  // The rows include an init, so this shows that its arguments are checked before a folder is
  // made.
  EXPECT_FALSE(std::filesystem::exists(root()));
}

TEST_F(KqMachine, MutantsOfAValidSettingsFileGiveValuesOrAClearError) {
  const std::string valid =
      "# machine settings\nscreen-dpi = 96\nwindows-version = 6.1.7601\n"
      "ansi-code-page = 932\nadministrator = 1\ntick-count = 4294967000+250\n";
  int refused = 0;
  // The 120 asked for here is the upper bound used at the end of the test, so the two numbers must
  // change together.
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(valid, 20240601, 120)) {
    SCOPED_TRACE(mutant.description);
    WriteSettings(mutant.bytes);
    const kqtest::ProcessResult result = Run({"settings"});
    // A failed start, a hang and a crash each end the test before the exit status is looked at,
    // since the status tells something only about a process that ended by itself.
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.signal, 0) << result.err;
    // A sanitizer can print a report and let the process go on to a normal exit, so the status
    // alone would not show it.
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    // Damage inside the comment, or to a digit that leaves a valid number, is accepted. The
    // listing must then still be complete, because a key lost from the file is answered with its
    // default.
    if (result.exit_status == 0) {
      ExpectValidListing(result.out);
      continue;
    }
    ++refused;
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    // One line naming the file and the line.
    EXPECT_EQ(result.err.rfind("kq-machine: " + settings_path() + ":", 0), 0u) << result.err;
    // The first newline is also the last character, so there is exactly one line. Empty error text
    // would satisfy this too, but the prefix check above already fails for it.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  // The damage must reach the checks, or this test shows nothing.
  EXPECT_GT(refused, 40);
  // Some mutants must be accepted as well, or the listing check above would not have run.
  EXPECT_LT(refused, 120);
}

// What init seeds, as dump lists it; the shell's line depends on the build.
constexpr char kSeededFiles[] =
    "C:\\Program Files D\n"
    "C:\\ProgramData D\n"
    "C:\\ProgramData\\Microsoft D\n"
    "C:\\ProgramData\\Microsoft\\Windows D\n"
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu D\n"
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs D\n"
    "C:\\Users D\n"
    "C:\\Users\\Test User D\n"
    "C:\\Users\\Test User\\AppData D\n"
    "C:\\Users\\Test User\\AppData\\Local D\n"
    "C:\\Users\\Test User\\AppData\\Local\\Temp D\n"
    "C:\\Users\\Test User\\AppData\\Roaming D\n"
    "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft D\n"
    "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows D\n"
    "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu D\n"
    "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs D\n"
    "C:\\WINDOWS D\n"
    "C:\\WINDOWS\\system32 D\n";

TEST_F(KqMachine, InitSeedsWhatIsMissingAndNeverReplaces) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  const kqtest::ProcessResult files = Run({"dump", "--files"});
  ASSERT_TRUE(files.ExitedWith(0)) << files.err;
  // Only the text before the shell's line is compared with the fixed list, since the rest of that
  // line varies. The trailing space in the search makes sure that the name ends there.
  const size_t shell = files.out.find("C:\\WINDOWS\\system32\\cmd.exe ");
  ASSERT_NE(shell, std::string::npos) << files.out;
  EXPECT_EQ(files.out.substr(0, shell), kSeededFiles);
  const kqtest::ProcessResult registry = Run({"dump", "--registry"});
  // The dump doubles backslashes inside quoted registry text, and the C++ literal doubles them
  // once more, which makes four for each one in the path.
  EXPECT_NE(registry.out.find("\"ProgramFilesDir\" = REG_SZ \"C:\\\\Program Files\""),
            std::string::npos)
      << registry.out;
  // The command prints three lines: the host path, the short Windows path and the long Windows
  // path.
  EXPECT_EQ(Run({"path", "C:\\Program Files"}).out,
            root() + "/drives/C/Program Files\nC:\\PROGRA~1\nC:\\Program Files\n");

  // What the user changed stays through another init.
  ASSERT_TRUE(Run({"reg", "set", "HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   "ProgramFilesDir", "REG_SZ", "D:\\Programs"})
                  .ExitedWith(0));
  // Cuts the seeded shell down to four bytes, so an init that put it back would change the dump.
  std::ofstream(root() + "/drives/C/WINDOWS/system32/cmd.exe", std::ios::trunc) << "mine";
  const std::string before = Run({"dump"}).out;
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  EXPECT_EQ(Run({"dump"}).out, before);
  // Shows that the dump really holds the changed value; otherwise two equal dumps that both lack
  // it would pass the comparison above.
  EXPECT_NE(before.find("D:\\\\Programs"), std::string::npos) << before;
}

TEST_F(KqMachine, PutPathRunAndDumpAsANewUserWould) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  // A second temporary folder outside the machine root, in the part of the user's own files.
  kqtest::TempDir host;
  std::ofstream(host.Join("a b.txt")) << "x\n";
  // C:\Temp Files is not among the folders that init seeds, so put has to create it.
  ASSERT_TRUE(Run({"put", "C:\\Temp Files", host.Join("a b.txt")}).ExitedWith(0));
  // The lookup ignores case, while the answer has the names as they were stored. Short names drop
  // the space and keep up to six characters before the number: "Temp Files" gives TEMPFI~1 and "a
  // b.txt" gives AB~1.TXT.
  const kqtest::ProcessResult path = Run({"path", "c:\\TEMP FILES\\A B.TXT"});
  EXPECT_EQ(path.out, root() + "/drives/C/Temp Files/a b.txt\nC:\\TEMPFI~1\\AB~1.TXT\n"
                               "C:\\Temp Files\\a b.txt\n");
  // The 2 is the file's size, the two bytes "x" and newline written above.
  EXPECT_NE(Run({"dump", "--files"}).out.find("C:\\Temp Files\\a b.txt 2 A "), std::string::npos);

  // Deleting by the short names shows that a program run in the machine resolves the same aliases
  // that path printed.
  const kqtest::ProcessResult run =
      Run({"run", "C:\\WINDOWS\\system32\\cmd.exe /c del \"C:\\TEMPFI~1\\AB~1.TXT\""});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.out, "cmd.exe 0\n");
  EXPECT_EQ(Run({"dump", "--files"}).out.find("a b.txt"), std::string::npos);
  // Read by a new process after the run has ended, so the transcript must have been kept on disk.
  const kqtest::ProcessResult transcript = Run({"transcript"});
  EXPECT_NE(transcript.out.find(" cmd.exe exit \"0\"\n"), std::string::npos) << transcript.out;

  const kqtest::ProcessResult missing = Run({"path", "C:\\None"});
  EXPECT_TRUE(missing.ExitedWith(1));
  // Error 2 is the Windows code ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(missing.err, "kq-machine: cannot find C:\\None: error 2\n");
}

TEST_F(KqMachine, FailuresAreNamedAndCleared) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  const kqtest::ProcessResult help = Run({"--help"});
  // Walks the spooler's own table, so a failure point added there must also appear in the help
  // text.
  for (size_t i = 0; i < kq::SpoolerFailurePointCount(); ++i) {
    const std::string name(kq::SpoolerFailurePoints()[i].function);
    EXPECT_NE(help.out.find(" " + name), std::string::npos) << name;
  }
  struct Case {
    std::vector<std::string> clearing;
  };
  // There are two ways to clear a failure, an empty value and unset. Their order matters, because
  // the check of the settings file after the loop sees what the last one, unset, left behind.
  for (const Case& tried : {Case{{"settings", "fail.AddPrinterA", ""}},
                            Case{{"settings", "unset", "fail.AddPrinterA"}}}) {
    SCOPED_TRACE(tried.clearing.back());
    // Set afresh in each round, because the round before ended by clearing it.
    ASSERT_TRUE(Run({"settings", "fail.AddPrinterA", "1 5"}).ExitedWith(0));
    EXPECT_NE(Run({"settings"}).out.find("fail.AddPrinterA = 1 5  # fails: no printer"),
              std::string::npos);
    // The failure was used once, as the spooler counts it.
    std::ofstream(root() + "/fail-counts", std::ios::trunc) << "AddPrinterA 1\nXcvDataW 2\n";
    const kqtest::ProcessResult cleared = Run(tried.clearing);
    EXPECT_TRUE(cleared.ExitedWith(0)) << cleared.err;
    // Both ways must read back as an empty value, which prints as a lone newline.
    EXPECT_EQ(Run({"settings", "fail.AddPrinterA"}).out, "\n");
    std::ifstream counts(root() + "/fail-counts");
    const std::string left(std::istreambuf_iterator<char>(counts), {});
    EXPECT_EQ(left.find("AddPrinterA"), std::string::npos) << "set again, it counts afresh";
    // Clearing one function's failure must leave the counts of the others alone.
    EXPECT_NE(left.find("XcvDataW 2"), std::string::npos);
  }
  EXPECT_EQ(ReadSettings().find("fail.AddPrinterA"), std::string::npos) << "unset drops the line";
  EXPECT_TRUE(Run({"settings", "unset", "colour"}).ExitedWith(1));
}

TEST_F(KqMachine, PrinterDeleteKeepsDriverAndPort) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  ASSERT_TRUE(Run({"printer", "add", "Office Laser", "--driver", "Laser Driver"}).ExitedWith(0));
  // Both printers use one driver, so deleting the first must not take away what the second still
  // needs.
  ASSERT_TRUE(Run({"printer", "add", "Draft", "--driver", "Laser Driver"}).ExitedWith(0));
  ASSERT_TRUE(Run({"printer", "default", "Office Laser"}).ExitedWith(0));
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // The rows run in order and depend on it. The first deletes the printer under a name in other
  // case, so the second, with the exact name, finds nothing and gives 1. The last two are misuse
  // and must leave Draft in place.
  const Case cases[] = {{{"printer", "delete", "office laser"}, 0},
                        {{"printer", "delete", "Office Laser"}, 1},
                        {{"printer", "delete"}, 2},
                        {{"printer", "delete", "Draft", "extra"}, 2}};
  for (const Case& tried : cases) {
    const kqtest::ProcessResult result = Run(tried.arguments);
    EXPECT_TRUE(result.ExitedWith(tried.status)) << testing::PrintToString(tried.arguments)
                                                 << result.err;
  }
  // Name, driver and port are separated by tabs. No port was given to add, so LPT1: is the one it
  // chose.
  EXPECT_EQ(Run({"printer", "list"}).out, "Draft\tLaser Driver\tLPT1:\n");
  // The deleted printer was the default, and the one that is left has taken its place.
  EXPECT_EQ(Run({"printer", "default"}).out, "Draft\n");
  EXPECT_EQ(Run({"printer", "ports"}).out, "LPT1:\n");
  EXPECT_NE(Run({"printer", "drivers"}).out.find("Laser Driver"), std::string::npos);
}

TEST_F(KqMachine, RelativeRootIsTheSameForTheProgramsItRuns) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  kqtest::TempDir host;
  std::ofstream(host.Join("x.txt")) << "x\n";
  ASSERT_TRUE(Run({"put", "C:\\", host.Join("x.txt")}).ExitedWith(0));
  // From this folder the relative name "machine" leads to root(), which init has already filled.
  const std::string parent = std::filesystem::path(root()).parent_path().string();
  // The shell is there to change folder first, and exec then replaces it, so the status and output
  // are those of kq-machine. Single quotes keep sh from touching the backslashes, which also means
  // that the parent path must not contain a single quote.
  const kqtest::ProcessResult run = kqtest::RunProgram(
      "/bin/sh",
      {"-c", "cd '" + parent + "' && KQ_MACHINE_ROOT=machine exec '" +
                 kqtest::BuiltProgram("kq-machine") + "' run --timeout " +
                 kqtest::HangGuardSeconds() + " 'C:\\WINDOWS\\system32\\cmd.exe /c del C:\\x.txt'"},
      {});
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_EQ(run.out, "cmd.exe 0\n");
  EXPECT_FALSE(std::filesystem::exists(root() + "/drives/C/x.txt"));
  // A program that resolved "machine" again from its own current folder, C:\, would have made a
  // root here.
  EXPECT_FALSE(std::filesystem::exists(root() + "/drives/C/machine")) << "no second root";
}

TEST_F(KqMachine, RunEndsWhatOutlivesItsTimeout) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  kqtest::TempDir host;
  // The test program is copied under a Windows-style name, and its path on the machine is later
  // given through the alias PROGRA~1.
  std::filesystem::copy_file(kqtest::BuiltProgram("kq-test-program"), host.Join("Tool.exe"));
  ASSERT_TRUE(Run({"put", "C:\\Program Files", host.Join("Tool.exe")}).ExitedWith(0));
  // The programs would sleep for an hour: waited for, they would outlive
  // the test's time-out.
  const kqtest::ProcessResult run = Run({"run", "--timeout", "1",
                                         "C:\\PROGRA~1\\Tool.exe \"start=C:\\PROGRA~1\\Tool.exe "
                                         "sleep=3600000\" sleep=3600000"});
  // Status 99 sets a time-out apart from a refusal, 1, and from misuse, 2.
  EXPECT_TRUE(run.ExitedWith(99)) << run.err;
  EXPECT_EQ(run.out, "timed out\n");
  // Both programs ended: their image is free again.
  const kqtest::ProcessResult again =
      Run({"run", "C:\\WINDOWS\\system32\\cmd.exe /c del C:\\PROGRA~1\\Tool.exe"});
  EXPECT_EQ(again.out, "cmd.exe 0\n") << again.err;
}

TEST_F(KqMachine, DamagedStoresAreRefusedByTheirLineAndKept) {
  ASSERT_TRUE(Run({"init"}).ExitedWith(0));
  const std::string valid_settings =
      "drives = C fixed 81920 40960; D cdrom\nshort-names = 1\nsleep-scale = 0.5\n"
      "env.TEMP = C:\\Temp\nuser-name = Test User\n";
  // Each line holds a long path and its alias, both quoted. Backslashes are doubled in the file,
  // so they are written fourfold here.
  const std::string valid_aliases =
      "\"C:\\\\Program Files\" \"PROGRA~1\"\n\"C:\\\\Temp Files\" \"TEMPFI~1\"\n";
  const struct {
    std::string path;
    std::string valid;
  } stores[] = {{settings_path(), valid_settings}, {root() + "/short-names", valid_aliases}};
  for (const auto& store : stores) {
    int refused = 0;
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(store.valid, 20261212, 60)) {
      SCOPED_TRACE(mutant.description);
      std::ofstream(store.path, std::ios::binary | std::ios::trunc) << mutant.bytes;
      // This command reads both stores, so one call serves for damage to either.
      const kqtest::ProcessResult result = Run({"path", "C:\\Program Files"});
      ASSERT_TRUE(result.started);
      ASSERT_EQ(result.signal, 0) << result.err;
      EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
      // A store that reads may gain the alias that `path` gives.
      if (result.exit_status == 0 || result.err.find(": error ") != std::string::npos) continue;
      // Only refusals of the store get this far. A message with ": error " is a failed lookup, as
      // in "cannot find C:\None: error 2", and means that the store itself could be read.
      ++refused;
      std::ifstream kept(store.path, std::ios::binary);
      // The damaged bytes must still be there, so that the user can repair the file by hand.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), mutant.bytes);
      EXPECT_EQ(result.err.rfind("kq-machine: " + store.path + ":", 0), 0u)
          << store.path << " | " << result.err;
    }
    EXPECT_GT(refused, 10) << store.path;
    // Puts the valid text back before the next store is damaged; otherwise a refusal there could
    // come from the settings file.
    std::ofstream(store.path, std::ios::binary | std::ios::trunc) << store.valid;
  }
}

}  // namespace
