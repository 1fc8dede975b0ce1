// The uninstall program as a user runs it from the installed folder: the
// relaunch from the temporary folder, the removal and the self-delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/support/line_difference.h"
#include "tests/support/process_runner.h"
#include "tests/support/seeded_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMedia[] = "C:\\Media";
constexpr char kInstallFolder[] = "C:\\Program Files\\Kovra Software\\Quillet";
constexpr char kUninstallLine[] = "\"C:\\Program Files\\Kovra Software\\Quillet\\uninstall.exe\"";
constexpr char kTemporaryFolder[] = "C:\\Users\\Test User\\AppData\\Local\\Temp";
constexpr char kConfirm[] = "wait msgbox Are you sure\n";
constexpr char kErrorText[] = "Error happened to Kovra Quillet";

// What removal leaves, against the machine before the installation: the
// port, and the empty parents of the keys it removed (the maker's keys and
// the keys above them). The maker's folder, made by setup, goes.
std::multiset<std::string> LeftByRemoval() {
  return {"+[Software]", "+[Software\\Kovra Software]", "+[SOFTWARE\\Kovra Software]",
          "+[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]", "+port \"KOVRA_QUILLET:\""};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The programs' exits that kq-machine prints, the temporary copy's random
// name shortened to "Kov".
std::string WithCopyAsKov(const std::string& out) {
  return std::regex_replace(out, std::regex("Kov[0-9A-F]+\\.exe"), "Kov");
}

class UninstallRun : public SeededMachineTest {
 protected:
  // A machine with `settings`, the product installed into the default
  // folder from the media folder (each of its files read-only, as a CD
  // hands them over, when asked).
  void Install(std::vector<std::string> settings, const std::vector<std::string>& flags = {},
               bool read_only_media = false) {
    settings.push_back("sleep-scale=0.01");
    fs::remove_all(root());  // a fresh machine for each installation
    Seed(settings);
    std::vector<std::string> put = {"put", kMedia};
    for (const auto& entry : fs::directory_iterator(kqtest::BinaryDirectory() + "/../media")) {
      put.push_back(entry.path().string());
    }
    ASSERT_TRUE(kqtest::RunKqMachine(root(), put).ExitedWith(0));
    if (read_only_media) {
      for (const auto& entry : fs::directory_iterator(Host(kMedia))) {
        fs::permissions(entry.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      }
    }
    before_ = Dump();
    InstallAgain(flags);
  }

  // Runs the installation steps on the machine as it is.
  void InstallAgain(const std::vector<std::string>& flags = {}) {
    std::vector<std::string> arguments = {kMedia, kInstallFolder};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    const kqtest::ProcessResult installed =
        kqtest::RunProgram(kqtest::BuiltProgram("run-install-steps"), arguments, Environment(""));
    ASSERT_TRUE(installed.ExitedWith(0)) << installed.out << installed.err;
    EXPECT_EQ(installed.out.substr(0, installed.out.find('\n')), "RunInstallSteps 1")
        << installed.err;
  }

  kqtest::ProcessOptions Environment(const std::string& input) const {
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    options.input = input;
    return options;
  }

  // Runs the installed uninstall.exe with the user's `steps`.
  kqtest::ProcessResult Uninstall(const std::string& steps,
                                  const std::string& line = kUninstallLine) {
    return kqtest::RunProgram(kqtest::BuiltProgram("kq-machine"),
                              {"run", "--timeout", kqtest::HangGuardSeconds(), line},
                              Environment(steps));
  }

  // Runs a removal that cannot take everything: the copy ends in failure,
  // and its last box names `left` instead of success.
  void RemoveExpectingLeft(const std::string& left) {
    const kqtest::ProcessResult run = Uninstall(std::string(kConfirm) +
                                                "answer yes\nwait msgbox could not be removed\n"
                                                "answer ok\n");
    EXPECT_EQ(WithCopyAsKov(run.out), "uninstall.exe 3\nKov 0\ncmd.exe 0\n") << run.err;
    const std::vector<std::string> boxes = Events("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(Contains(boxes[1], "successfully")) << boxes[1];
    EXPECT_TRUE(Contains(boxes[1], left)) << boxes[1];
  }

  std::string Dump() const {
    const kqtest::ProcessResult dump = kqtest::RunKqMachine(root(), {"dump"});
    EXPECT_TRUE(dump.ExitedWith(0)) << dump.err;
    return dump.out;
  }

  void Machine(const std::vector<std::string>& arguments) {
    const kqtest::ProcessResult result = kqtest::RunKqMachine(root(), arguments);
    ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  }

  std::string Transcript() const { return kqtest::RunKqMachine(root(), {"transcript"}).out; }

  bool Installed() const {
    return Dump().find("Kovra Software\\Quillet\\Mervane.exe") != std::string::npos;
  }

  bool DriverInstalled() const {
    return kqtest::RunKqMachine(root(), {"printer", "drivers"}).out.find("Kovra Quillet") !=
           std::string::npos;
  }

  // The transcript's events of `kind`, their fields joined by blanks.
  std::vector<std::string> Events(const std::string& kind) const {
    std::vector<std::string> found;
    std::istringstream lines(Transcript());
    for (std::string line; std::getline(lines, line);) {
      const std::string marker = " " + kind + " ";
      const size_t at = line.find(marker);
      if (at != std::string::npos && line.find('"') > at) found.push_back(line.substr(at + marker.size()));
    }
    return found;
  }

  // Files of the temporary folder named "Kov…".
  std::vector<std::string> TemporaryCopies() const {
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(Host(kTemporaryFolder))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Kov", 0) == 0) copies.push_back(name);
    }
    return copies;
  }

  std::string before_;
};

TEST_F(UninstallRun, RoundTripRemovesWhatSetupInstalled) {
  Install({});
  const kqtest::ProcessResult run =
      Uninstall(std::string(kConfirm) + "answer yes\nwait msgbox You have successfully\nanswer ok\n");
  // The first start relaunches once; the copy removes and is deleted.
  const std::regex expected("uninstall\\.exe 3\nKov[0-9A-F]+\\.exe 1\ncmd\\.exe 0\n");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out << run.err;
  const std::vector<std::string> boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Contains(boxes[0], "Are you sure")) << boxes[0];
  const std::string transcript = Transcript();
  EXPECT_TRUE(std::regex_search(transcript, std::regex("Kov[0-9A-F]+\\.exe msgbox \"Kovra Quillet\" \"Are you sure")))
      << "the copy asks";
  EXPECT_EQ(Events("foreground-request"), std::vector<std::string>{}) << "the copy ran alone";
  EXPECT_EQ(Events("progress"),
            (std::vector<std::string>{"\"1002\" \"30\"", "\"1002\" \"40\"", "\"1002\" \"50\"",
                                      "\"1002\" \"60\"", "\"1002\" \"70\"", "\"1002\" \"100\""}));
  EXPECT_EQ(kqtest::LineDifference(before_, Dump()), LeftByRemoval());
  EXPECT_EQ(TemporaryCopies(), std::vector<std::string>{});
}

TEST_F(UninstallRun, ReadOnlyMediaInstallRemoveAndInstallAgain) {
  Install({}, {"--addin"}, true);
  const kqtest::ProcessResult run =
      Uninstall(std::string(kConfirm) + "answer yes\nwait msgbox You have successfully\nanswer ok\n");
  EXPECT_TRUE(Contains(run.out, "cmd.exe 0\n")) << run.out << run.err;
  EXPECT_EQ(Events("msgbox").size(), 2u) << Transcript();
  EXPECT_EQ(kqtest::LineDifference(before_, Dump()), LeftByRemoval());
  InstallAgain({"--addin"});
  EXPECT_TRUE(Installed());
  EXPECT_TRUE(DriverInstalled());
}

TEST_F(UninstallRun, FilesThatStayAreNamedInsteadOfSuccess) {
  Install({});
  const std::string left = std::string(kInstallFolder) + "\\Mervane.exe";
  ASSERT_TRUE(fs::remove(Host(left)));
  fs::create_directory(Host(left));  // a folder of that name is no file to delete
  ASSERT_NO_FATAL_FAILURE(
      RemoveExpectingLeft("C:\\\\Program Files\\\\Kovra Software\\\\Quillet\\\\Mervane.exe"));
  EXPECT_FALSE(DriverInstalled());
}

// A key that refuses to be deleted is named as files are: an entry left in
// the list of programs would name an uninstaller that is gone.
TEST_F(UninstallRun, KeysThatStayAreNamedAndTheExitSaysFailure) {
  const std::pair<const char*, const char*> cases[] = {
      {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovra Quillet",
       "HKEY_LOCAL_MACHINE\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
       "Kovra Quillet"},
      {"HKCU\\Software\\Kovra Software\\Quillet",
       "HKEY_CURRENT_USER\\\\Software\\\\Kovra Software\\\\Quillet"},
  };
  for (const auto& [denied, named] : cases) {
    SCOPED_TRACE(denied);
    Install({});
    // The product's key of the user too, as an earlier version left it.
    Machine(
        {"reg", "set", "HKCU", "Software\\Kovra Software\\Quillet", "BtnShowWd", "REG_SZ", "1"});
    Machine({"settings", "registry-denied-keys", denied});
    ASSERT_NO_FATAL_FAILURE(RemoveExpectingLeft(named));
    EXPECT_FALSE(Installed());
    EXPECT_FALSE(DriverInstalled());
  }
}

TEST_F(UninstallRun, RefusedRunsRemoveNothing) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> machine;  // kq-machine commands after installing
    std::string steps;
    std::string expected_out;  // with "Kov" for the copy's name
    std::string message;       // the box that ends the run
    size_t copies_left;
  };
  const std::string yes = std::string(kConfirm) + "answer yes\n";
  const std::string key = "Software\\Kovra Software\\Quillet";
  const Case cases[] = {
      {"declined", {}, std::string(kConfirm) + "answer no\n",
       "uninstall.exe 3\nKov 2\ncmd.exe 0\n", "Are you sure", 0},
      {"no setup path", {{"reg", "set", "HKLM", key, "SetupPath", "REG_DWORD", "1"}},
       yes + "wait msgbox Can't find\nanswer ok\n", "uninstall.exe 3\nKov 0\ncmd.exe 0\n",
       "Can't find Uninstall information.", 0},
      {"setup path without a backslash", {{"reg", "set", "HKCU", key, "SetupPath", "REG_SZ", "Quillet"}},
       yes + "wait msgbox Can't find\nanswer ok\n", "uninstall.exe 3\nKov 0\ncmd.exe 0\n",
       "Can't find Uninstall information.", 0},
      {"no administrator", {{"settings", "administrator", "0"}},
       yes + "wait msgbox You must\nanswer ok\n", "uninstall.exe 3\nKov 0\ncmd.exe 0\n",
       "\"Kovra Quillet Uninstall\" \"You must have administrator priviledges for uninstalling "
       "Kovra Quillet. Uninstall will be aborted.\"",
       0},
      {"missing temporary folder", {{"settings", "env.TMP", "C:\\Missing"}},
       "wait msgbox Error happened\nanswer ok\n", "uninstall.exe 0\n",
       "Error tag = GetTempFileName(", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install({});
    for (const std::vector<std::string>& command : c.machine) Machine(command);
    const kqtest::ProcessResult run = Uninstall(c.steps);
    EXPECT_EQ(WithCopyAsKov(run.out), c.expected_out) << run.err;
    const std::vector<std::string> boxes = Events("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(Contains(boxes.back(), c.message)) << boxes.back();
    EXPECT_TRUE(Installed());
    EXPECT_TRUE(DriverInstalled());
    EXPECT_EQ(TemporaryCopies().size(), c.copies_left);
  }
}

TEST_F(UninstallRun, CancelledRemovalShowsTheErrorAndKeepsTheDriver) {
  Install({});
  Machine({"settings", "fail.DeletePrinter", "always 5"});
  const kqtest::ProcessResult run = Uninstall(std::string(kConfirm) +
                                              "answer yes\nwait msgbox Can't delete\nanswer cancel\n"
                                              "wait msgbox Error happened\nanswer ok\n");
  EXPECT_EQ(WithCopyAsKov(run.out), "uninstall.exe 3\nKov 0\ncmd.exe 0\n") << run.err;
  const std::string transcript = Transcript();
  EXPECT_FALSE(Contains(transcript, "You have successfully"));
  EXPECT_TRUE(Contains(transcript, "Error tag = Kovra Quillet Printer can not be deleted(5)"))
      << transcript;
  EXPECT_TRUE(DriverInstalled());
  EXPECT_EQ(TemporaryCopies(), std::vector<std::string>{});
}

TEST_F(UninstallRun, ShellDeletesTheCopyWhateverBlanksItsPathHolds) {
  // Without short names the copy's path keeps its blank; split there, the
  // shell would delete "C:\Users\Test" instead.
  Install({"short-names=0"});
  const std::string decoy = Host("C:\\Users") + "/Test";
  WriteHostFile(decoy, "decoy");
  const kqtest::ProcessResult run =
      Uninstall(std::string(kConfirm) + "answer yes\nwait msgbox You have successfully\nanswer ok\n");
  EXPECT_TRUE(Contains(run.out, "cmd.exe 0\n")) << run.out << run.err;
  EXPECT_EQ(ReadHostFile(decoy), "decoy");
  EXPECT_EQ(TemporaryCopies(), std::vector<std::string>{});
  EXPECT_FALSE(Installed());
}

TEST_F(UninstallRun, SecondInstanceBringsTheFirstForward) {
  Install({});
  Machine({"settings", "fail.DeletePrinter", "always 5"});
  // The copy stays at its retry prompt until the second has been run; then
  // the script ends, and the user gives up the copy, which has nothing left
  // to do, after a second.
  kqtest::ProcessOptions options = Environment("");
  options.environment.push_back({"KQ_UI_PATIENCE_S", "1"});
  kqtest::BackgroundRun first(kqtest::BuiltProgram("kq-machine"),
                              {"run", "--timeout", kqtest::HangGuardSeconds(), kUninstallLine},
                              options);
  first.Write(std::string(kConfirm) + "answer yes\nwait msgbox Can't delete\n");
  EXPECT_TRUE(
      kqtest::PollUntil([&] { return Contains(Transcript(), "user \"wait msgbox Can't delete\""); },
                        std::chrono::milliseconds(20)));
  const kqtest::ProcessResult second =
      kqtest::RunProgram(kqtest::BuiltProgram("uninstall"), {}, Environment(""));
  const kqtest::ProcessResult& run = first.Finish();
  EXPECT_TRUE(Contains(run.err, "no step left")) << run.out << run.err;
  EXPECT_TRUE(second.ExitedWith(0)) << second.err;
  const std::vector<std::string> requests = Events("foreground-request");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(Contains(requests[0], "\"Kovra Quillet Uninstall Wizard\"")) << requests[0];
}

}  // namespace
