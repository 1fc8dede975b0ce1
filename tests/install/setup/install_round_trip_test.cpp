// The product's whole life on one machine: setup installs it from the
// media folder, the converter prints through its printer, and uninstall
// takes it all off again.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/install/setup/setup_run_fixture.h"
#include "tests/install/support/line_difference.h"
#include "tests/support/temp_dir.h"

namespace {

class InstallRoundTrip : public SetupRunTest {
 protected:
  kqtest::ProcessOptions Options(const std::string& input) const {
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    options.input = input;
    return options;
  }
};

TEST_F(InstallRoundTrip, SetupConverterAndUninstallLeaveTheMachineAsItWas) {
  PrepareSetup();
  const std::string machine = kqtest::BuiltProgram("kq-machine");
  kqtest::TempDir work;
  KqMachine({"printer", "add", "Office Laser", "--driver", "Laser Driver"});
  KqMachine({"printer", "default", "Office Laser"});
  // Text files print through a command that notes the default printer.
  KqMachine({"reg", "set", "HKCR", ".txt", "", "REG_SZ", "txtfile"});
  KqMachine({"reg", "set", "HKCR", "txtfile\\shell\\print\\command", "", "REG_SZ",
             "sh -c \"'" + machine + "' printer default > '" + work.Join("during.txt") + "'\""});
  const std::string before = Dump();

  std::string steps;
  for (const auto& [page, button] : std::vector<std::pair<int, int>>{
           {116, 1001}, {118, 1006}, {125, 1001}, {119, 1009}, {120, 1012}, {123, 1005}}) {
    steps += On(page, "click " + std::to_string(button));
  }
  const kqtest::ProcessResult setup = RunSetup(steps);
  ASSERT_TRUE(setup.ExitedWith(0)) << setup.out << setup.err;

  WriteHostFile(work.Join("notes.txt"), "hi\n");
  const kqtest::ProcessResult converted =
      kqtest::RunProgram(Host(std::string(kInstallFolder) + "\\Mervane.exe"), {},
                         Options(work.Join("notes.txt") + "\n" + work.Join("notes.pdf") + "\n"));
  EXPECT_TRUE(converted.ExitedWith(0)) << converted.err;
  EXPECT_EQ(ReadHostFile(work.Join("during.txt")), "Kovra Quillet Printer\n");

  KqMachine({"settings", "fail.DeletePrinter", "1 5"});
  const kqtest::ProcessResult removed = kqtest::RunProgram(
      machine,
      {"run", "--timeout", kqtest::HangGuardSeconds(),
       "\"" + std::string(kInstallFolder) + "\\uninstall.exe\""},
      Options("wait msgbox Are you sure\nsnap uninstall\nanswer yes\nwait msgbox Can't delete\n"
              "snap-screen retry\nanswer ok\nwait msgbox You have successfully\nanswer ok\n"));
  EXPECT_TRUE(std::regex_match(
      removed.out, std::regex("uninstall\\.exe 3\nKov[0-9A-F]+\\.exe 1\ncmd\\.exe 0\n")))
      << removed.out << removed.err;
  // The retry prompt came while the progress dialog was open.
  const std::string transcript = KqMachine({"transcript"});
  const size_t progress = transcript.find("\"Kovra Quillet Uninstall Wizard\" \"102\"");
  const size_t retry = transcript.find("snapshot \"" + root() + "/snapshots/retry.png\"");
  ASSERT_NE(retry, std::string::npos) << transcript;
  EXPECT_LT(progress, retry);
  EXPECT_GT(transcript.find("ended \"#32770\" \"Kovra Quillet Uninstall Wizard\" \"102\""), retry);

  EXPECT_EQ(KqMachine({"printer", "default"}), "Office Laser\n");
  // Removal leaves the port and the empty keys of the maker, with the keys
  // above them that installing made; the maker's folder goes.
  EXPECT_EQ(kqtest::LineDifference(before, Dump()),
            (std::multiset<std::string>{
                "+[Software]", "+[Software\\Kovra Software]", "+[SOFTWARE\\Kovra Software]",
                "+[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]",
                "+port \"KOVRA_QUILLET:\""}));
}

}  // namespace
