// The wizard's road through its pages, the pages' choices and checks, the
// quit confirmation, the partner's programs, the worker and the start, as
// a user meets them in the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/setup/setup_run_fixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kFolderRule[] = "Please enter the full path of a folder on a drive";
constexpr char kQuit[] = "Are you sure you want to quit Kovra Quillet Setup?";
constexpr char kDefaultSummary[] =
    "Destination location:\r\n    C:\\Program Files\\Kovra Software\\Quillet\r\n\r\nDesktop "
    "setting:\r\n    Add an icon to the Start Menu\r\n\r\nInstall for all users";

class SetupRun : public SetupRunTest {
 protected:
  // From the start to the page named, each page left by its Next.
  static std::string To(int page) {
    const std::pair<int, const char*> road[] = {
        {116, "click 1001"}, {118, "click 1006"}, {125, "click 1001"},
        {119, "click 1010"}, {121, "click 1001"}, {122, "click 1001"}};
    std::string steps;
    for (const auto& [shown, action] : road) {
      if (shown == page) break;
      steps += On(shown, action);
    }
    return steps;
  }

  // Cancels from `page`, confirmed, and finishes on the interrupted page.
  static std::string Quit(int page, const std::string& how = "click 1002") {
    return On(page, how) + "wait msgbox Are you sure\nanswer yes\n" + On(117, "click 1005");
  }

  // The summary page's text, each time it was filled.
  std::vector<std::string> Summaries() const {
    std::vector<std::string> summaries;
    for (const std::string& text : Events("text")) {
      if (text.rfind("1008|", 0) == 0) summaries.push_back(text.substr(5));
    }
    return summaries;
  }

  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(SetupRun, DefaultRoadInstallsAsTheStepsDo) {
  // What the installation steps alone make of the same media folder.
  PrepareSetup();
  const kqtest::ProcessResult steps = kqtest::RunProgram(
      kqtest::BuiltProgram("run-install-steps"), {kMedia, kInstallFolder}, {{{"KQ_MACHINE_ROOT", root()}}});
  ASSERT_TRUE(steps.ExitedWith(0)) << steps.out << steps.err;
  const std::string by_steps = Dump();

  PrepareSetup();
  std::string script;
  for (const auto& [page, button] : std::vector<std::pair<int, int>>{
           {116, 1001}, {118, 1006}, {125, 1001}, {119, 1009}, {120, 1012}, {123, 1005}}) {
    script += On(page, "snap page-" + std::to_string(page) + "\nclick " + std::to_string(button));
  }
  const kqtest::ProcessResult run = RunSetup(script);
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "setup.exe 0\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "AskInstallChecker-1.5.0.0.exe 0\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "askToolbarInstaller-1.9.1.0.exe 0\n")) << run.out;
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "120", "124", "123"}));
  EXPECT_EQ(Summaries(), Strings{kDefaultSummary});
  EXPECT_EQ(Events("progress"), (Strings{"1018|18", "1018|36", "1018|45", "1018|54", "1018|63",
                                         "1018|72", "1018|81", "1018|100"}));
  EXPECT_EQ(Boxes(), Strings{});
  EXPECT_EQ(Dump(), by_steps);
  for (const char* page : {"116", "118", "125", "119", "120", "123"}) {
    EXPECT_TRUE(std::filesystem::exists(root() + "/snapshots/page-" + page + ".png")) << page;
  }
}

TEST_F(SetupRun, CustomRoadTakesTheChosenFolderAndSettings) {
  PrepareSetup();
  const std::string script =
      To(121) +
      // A typed folder, then the D: row: only the letter changes.
      "type 1014 C:\\Apps\\Quill\nselect 1015 1\n"
      // An empty text takes the row's drive root.
      "type 1014\nselect 1015 1\n"
      // Browse to a folder that exists.
      "click 1013\nwait title Please choose the folder\ntype 100 C:\\Media\nclick 1\n" +
      On(121, "type 1014 D:\\Apps\\Quill\nclick 1001") +
      On(122, "click 1018\nclick 1011") + On(121, "click 1001") + On(122, "click 1001") +
      On(120, "click 1011") + On(122, "click 1001") + Quit(120);
  const kqtest::ProcessResult run = RunSetup(script);
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  std::vector<std::string> folder_texts;
  for (const std::string& text : Events("text")) {
    if (text.rfind("1014|", 0) == 0) folder_texts.push_back(text.substr(5));
  }
  EXPECT_EQ(folder_texts, (Strings{kInstallFolder, "C:\\Apps\\Quill", "D:\\Apps\\Quill", "", "D:\\",
                             "C:\\Media", "D:\\Apps\\Quill", "D:\\Apps\\Quill"}));
  // Back from the summary leads to the settings on this road.
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "121", "122", "121", "122", "120", "122",
                              "120", "117"}));
  const std::string summary = "Destination location:\r\n    D:\\Apps\\Quill\r\n\r\nInstall for all users";
  EXPECT_EQ(Summaries(), (Strings{summary, summary}));
}

}  // namespace
