// The wizard's road through its pages, the pages' choices and checks, the
// quit confirmation, the partner's programs, the worker and the start, as
// a user meets them in the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/setup/setup_texts.h"
#include "tests/install/setup/setup_run_fixture.h"
#include "tests/install/support/line_difference.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the setup program on a prepared machine, feeds it a script of waits, clicks and typed text,
// and then checks the events the machine recorded. Scripts are joined from small pieces: the road
// to a page, an action on it, and a way to finish. PrepareSetup deletes the machine root, so
// anything a test plants, removes or lets fail belongs after it and before the run. Pages, boxes
// and results are compared as ordered lists, so an extra page or box fails a test as surely as a
// missing one.
constexpr char kFolderRule[] = "Please enter the full path of a folder on a drive";
constexpr char kQuit[] = "Are you sure you want to quit Kovra Quillet Setup?";
// The summary when no choice is changed. The desktop section is there only while that setting is
// on; the custom road below expects the same layout without it.
constexpr char kDefaultSummary[] =
    "Destination location:\r\n    C:\\Program Files\\Kovra Software\\Quillet\r\n\r\nDesktop "
    "setting:\r\n    Add an icon to the Start Menu\r\n\r\nInstall for all users";

// Adds script builders and event readers for the wizard's own pages. The builders only make text,
// so nothing happens until the script reaches a run.
class SetupRun : public SetupRunTest {
 protected:
  // From the start to the page named, each page left by its Next.
  static std::string To(int page) {
    // This is the custom road: button 1010 on page 119 leads to 121 and 122. The default road
    // takes 1009 there instead and goes straight to 120, so tests of it use To(119) and add that
    // click themselves.
    const std::pair<int, const char*> road[] = {{116, "click 1001"}, {118, "click 1006"},
                                                {125, "click 1001"}, {119, "click 1010"},
                                                {121, "click 1001"}, {122, "click 1001"}};
    std::string steps;
    for (const auto& [shown, action] : road) {
      // Stops before the named page's own action, so To(125) holds the steps for 116 and 118 only,
      // and To(116) is empty. Page 120 is not in the table, so To(120) gives the whole road, which
      // ends with the Next of 122 that opens it.
      if (shown == page) break;
      steps += On(shown, action);
    }
    return steps;
  }

  // Cancels from `page`, confirmed, and finishes on the interrupted page.
  static std::string Quit(int page, const std::string& how = "click 1002") {
    // The page's cancel raises the question, Yes closes the page, and 1005 then closes page 117.
    // Without that last click the script would leave the wizard open.
    return On(page, how) + "wait msgbox Are you sure\nanswer yes\n" + On(117, "click 1005");
  }

  // The summary page's text, each time it was filled.
  std::vector<std::string> Summaries() const {
    std::vector<std::string> summaries;
    for (const std::string& text : Events("text")) {
      // Text events start with the control's id, and the 5 characters dropped are \"1008|\".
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
  const kqtest::ProcessResult steps =
      kqtest::RunProgram(kqtest::BuiltProgram("run-install-steps"), {kMedia, kInstallFolder},
                         {{{"KQ_MACHINE_ROOT", root()}}});
  ASSERT_TRUE(steps.ExitedWith(0)) << steps.out << steps.err;
  // Taken now because the next PrepareSetup deletes this machine; the string is what remains to
  // compare the wizard's result with.
  const std::string by_steps = Dump();

  PrepareSetup();
  std::string script;
  // Page 124 has no entry because it closes by itself when the work is done, yet it still appears
  // among the pages opened.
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
  // The bar moves by 18 twice, by 9 five times and by a last 19 to reach 100. Adding, dropping or
  // reordering steps is likely to change this list.
  EXPECT_EQ(Events("progress"), (Strings{"1018|18", "1018|36", "1018|45", "1018|54", "1018|63",
                                         "1018|72", "1018|81", "1018|100"}));
  EXPECT_EQ(Boxes(), Strings{});
  // The wizard must leave the same machine as the bare steps, so nothing the partner's programs or
  // the pages do may show up in the dump.
  EXPECT_EQ(Dump(), by_steps);
  for (const char* page : {"116", "118", "125", "119", "120", "123"}) {
    EXPECT_TRUE(std::filesystem::exists(root() + "/snapshots/page-" + page + ".png")) << page;
  }
}

TEST_F(SetupRun, CustomRoadTakesTheChosenFolderAndSettings) {
  PrepareSetup();
  // Button 1011 is Back. After the folder is set, the script goes from 122 back to 121, forward to
  // 120, back to 122 and forward again, so each choice has to survive its page being closed and
  // reopened.
  const std::string script =
      To(121) +
      // A typed folder, then the D: row: only the letter changes.
      "type 1014 C:\\Apps\\Quill\nselect 1015 1\n"
      // An empty text takes the row's drive root.
      "type 1014\nselect 1015 1\n"
      // Browse to a folder that exists.
      "click 1013\nwait title Please choose the folder\ntype 100 C:\\Media\nclick 1\n" +
      On(121, "type 1014 D:\\Apps\\Quill\nclick 1001") + On(122, "click 1018\nclick 1011") +
      On(121, "click 1001") + On(122, "click 1001") + On(120, "click 1011") +
      On(122, "click 1001") + Quit(120);
  const kqtest::ProcessResult run = RunSetup(script);
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  std::vector<std::string> folder_texts;
  for (const std::string& text : Events("text")) {
    if (text.rfind("1014|", 0) == 0) folder_texts.push_back(text.substr(5));
  }
  // In order: the default on opening, the typed C: path, its letter changed by the row, the
  // emptied text, the row's root, the browsed folder, the typed D: path, and that same path again
  // when Back reopens the page.
  EXPECT_EQ(folder_texts, (Strings{kInstallFolder, "C:\\Apps\\Quill", "D:\\Apps\\Quill", "", "D:\\",
                                   "C:\\Media", "D:\\Apps\\Quill", "D:\\Apps\\Quill"}));
  // Back from the summary leads to the settings on this road.
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "121", "122", "121", "122", "120", "122",
                              "120", "117"}));
  // Page 120 opens twice, so the summary is filled twice. Both lack the desktop section because
  // 1018 was clicked on the first visit to 122, and the later visits must not bring it back.
  const std::string summary =
      "Destination location:\r\n    D:\\Apps\\Quill\r\n\r\nInstall for all users";
  EXPECT_EQ(Summaries(), (Strings{summary, summary}));
}

TEST_F(SetupRun, FolderPageRefusesWhatIsNoDrivePathThatFits) {
  struct Case {
    const char* name;
    std::string folder;
    bool accepted;
  };
  // The drive part \"C:\\\" takes 3 characters, so a tail of 238 makes exactly 241, the longest
  // folder accepted. One more q makes 242, which is refused.
  const std::string long_tail(241 - 3, 'q');
  const Case cases[] = {
      {"empty", "", false},
      {"relative", "relative\\dir", false},
      {"no backslash after the drive", "C:Apps", false},
      {"242 characters", "C:\\" + long_tail + "q", false},
      {"241 characters", "C:\\" + long_tail, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareSetup();
    std::string script = To(121) + "type 1014 " + c.folder + "\n";
    if (c.accepted) {
      // Back checks the folder just as Next does, so an accepted folder is first left by Back.
      // Returning through 119 and going on to the summary then shows that the text was kept.
      script += "click 1011\n" + On(119, "click 1010") + On(121, "click 1001") +
                On(122, "click 1001") + Quit(120);
    } else {
      // Next and Back each keep the page, with the rule shown.
      for (const char* button : {"click 1001", "click 1011"}) {
        script += std::string(button) + "\nwait msgbox " + kFolderRule + "\nanswer ok\n";
      }
      script += Quit(121);
    }
    const kqtest::ProcessResult run = RunSetup(script);
    EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
    if (c.accepted) {
      EXPECT_EQ(Summaries(), Strings{"Destination location:\r\n    " + c.folder +
                                     "\r\n\r\nDesktop setting:\r\n    Add an icon to the Start "
                                     "Menu\r\n\r\nInstall for all users"});
      EXPECT_EQ(Boxes(), Strings{kQuit});
    } else {
      // A refused Next or Back does not end the page, so its only result is the cancel. The three
      // boxes are the two refusals and the quit question.
      EXPECT_EQ(Ended("121"), Strings{"1002"});
      ASSERT_EQ(Boxes().size(), 3u);
      EXPECT_TRUE(Contains(Boxes()[0], kFolderRule)) << Boxes()[0];
      EXPECT_EQ(Boxes()[1], Boxes()[0]);
    }
  }
}

TEST_F(SetupRun, FolderPageRefusesDrivesAndNamesThatCannotHoldTheFiles) {
  PrepareSetup({"drives=C fixed 81920 40960; D fixed 40960 30720; E cdrom; F fixed 20480 10240"});
  // remove_all returns how many entries it deleted. Zero would mean F: had no folder to begin
  // with, and its case below would not test a drive that has lost its contents.
  ASSERT_GT(std::filesystem::remove_all(Host("F:\\")), 0u);
  const char* refused[] = {
      "Z:\\Quillet",                // a drive that is not there
      "E:\\Quillet",                // the CD-ROM drive
      "F:\\Quillet",                // a fixed drive listed, but with nothing behind it
      "C:\\Program Files\\Kov|ra",  // characters Windows refuses in names
      "C:\\Program Files:Quillet",
      "C:\\Quillet?",
      "C:\\Kovra<Quillet>",
      "C:\\\"Quillet\"",
      "C:\\Quillet*",
  };
  // Each is refused with the rule and the page stays; a second fixed
  // drive is taken.
  std::string script = To(121);
  for (const char* folder : refused) {
    script += "type 1014 " + std::string(folder) + "\nclick 1001\nwait msgbox " + kFolderRule +
              "\nanswer ok\n";
  }
  // Reaching page 122 proves that D: was taken after all the refusals, on the same page and
  // without reopening it.
  script += "type 1014 D:\\Quillet\nclick 1001\n" + Quit(122);
  const kqtest::ProcessResult run = RunSetup(script);
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  const Strings boxes = Boxes();
  // One box for each of the nine refused folders, plus the quit question from page 122. The
  // assertion also guards the indexing in the loop.
  ASSERT_EQ(boxes.size(), std::size(refused) + 1);
  for (size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_TRUE(Contains(boxes[i], kFolderRule)) << refused[i];
  }
  EXPECT_EQ(Ended("121"), Strings{"1001"});
  EXPECT_EQ(Ended("122"), Strings{"1002"});
}

TEST_F(SetupRun, MissingProgramOnTheMediaEndsInterruptedWithNothingInstalled) {
  PrepareSetup();
  std::filesystem::remove(Host(std::string(kMedia) + "\\uninstall.exe"));
  // Taken after the file is removed from the media, so the later difference shows only what the
  // run itself changed.
  const std::string before = Dump();
  const kqtest::ProcessResult run =
      RunSetup(To(119) + On(119, "click 1009") + On(120, "click 1012") +
               "wait msgbox CopyFile_7\nanswer ok\n" + On(117, "click 1005"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "120", "124", "117"}));
  // Page 124 ends with 0 when a step fails and with 1 when the work completes; the result decides
  // whether 117 or 123 follows.
  EXPECT_EQ(Ended("124"), Strings{"0"});
  ASSERT_EQ(Boxes().size(), 1u);
  // The number in brackets is the Windows error code, and 2 means the file was not found.
  EXPECT_TRUE(Contains(Boxes()[0], "Error tag = CopyFile_7(2):")) << Boxes()[0];
  // The port stays, as after any failed printer step; the folders made for
  // the files go with them.
  EXPECT_EQ(kqtest::LineDifference(before, Dump()),
            (std::multiset<std::string>{"+port \"KOVRA_QUILLET:\""}));
}

TEST_F(SetupRun, MissingDataOnTheMediaIsShownAndTheProgramsAreStillInstalled) {
  PrepareSetup();
  std::filesystem::remove(Host(std::string(kMedia) + "\\kvdfcjk.bin"));
  const kqtest::ProcessResult run =
      RunSetup(To(119) + On(119, "click 1009") + On(120, "click 1012") +
               "wait msgbox CopyFile_9\nanswer ok\n" + On(123, "click 1005"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  // Unlike a missing program, a missing data file does not stop the work: the error is shown, the
  // remaining steps go on and the road ends at 123, not 117.
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "120", "124", "123"}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Contains(Boxes()[0], "Error tag = CopyFile_9(2):")) << Boxes()[0];
  for (const char* program : {"\\Mervane.exe", "\\uninstall.exe"}) {
    EXPECT_TRUE(Exists(kInstallFolder + std::string(program))) << program;
  }
}

TEST_F(SetupRun, CancelAndEscAskBeforeQuitting) {
  struct Case {
    int page;
    const char* how;
    const char* ended_with;
  };
  // Esc must end a page with the same result as its cancel button. That is 1007 on page 118 and
  // 1002 on the others, so both ways are tried on 118.
  const Case cases[] = {
      {116, "click 1002", "1002"}, {118, "click 1007", "1007"}, {118, "key ESC", "1007"},
      {125, "key ESC", "1002"},    {119, "click 1002", "1002"}, {121, "key ESC", "1002"},
      {122, "click 1002", "1002"}, {120, "key ESC", "1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.how);
    PrepareSetup();
    // No keeps the page; Yes ends it, and the interrupted page follows.
    const std::string script = To(c.page) + On(c.page, c.how) +
                               "wait msgbox Are you sure\nanswer no\n" + Quit(c.page, c.how);
    const kqtest::ProcessResult run = RunSetup(script);
    EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
    EXPECT_EQ(Boxes(), (Strings{kQuit, kQuit}));
    // The page is cancelled twice but ends once, which shows that the first answer, No, left it
    // open.
    EXPECT_EQ(Ended(std::to_string(c.page)), Strings{c.ended_with});
    const Strings pages = Pages();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[pages.size() - 2], std::to_string(c.page));
    EXPECT_EQ(pages.back(), "117");
  }
}

TEST_F(SetupRun, PartnerConflictRetriesTheCheckerAndEscExits) {
  PrepareSetup();
  PartnerExits("AskInstallChecker-1.5.0.0.exe", "7");
  // The checker runs when the licence page is left, and status 7 brings up page 127 in place of
  // 125. Button 1 tries again, so one first run and two retries make the three checker lines
  // expected below.
  const kqtest::ProcessResult run =
      RunSetup(To(125) + On(127, "click 1") + On(127, "click 1") + On(127, "key ESC"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_EQ(run.out,
            "setup.exe 0\nAskInstallChecker-1.5.0.0.exe 7\nAskInstallChecker-1.5.0.0.exe 7\n"
            "AskInstallChecker-1.5.0.0.exe 7\n");
  EXPECT_EQ(Pages(), (Strings{"116", "118", "127", "127", "127"}));
  EXPECT_EQ(Ended("127"), (Strings{"1", "1", "1002"}));
  EXPECT_EQ(Boxes(), Strings{}) << "Esc on the conflict page asks nothing";
}

TEST_F(SetupRun, PartnerChoicesSurviveBackAndReachTheInstaller) {
  struct Case {
    const char* cleared;
    const char* parameters;
  };
  // Clicking 1023 as well takes /hpr out of the parameters, while the rest of the line stays the
  // same.
  const Case cases[] = {
      {"click 1022", "  /tbr /hpr /verysilent toolbar=K-QT"},
      {"click 1022\nclick 1023", "  /tbr /verysilent toolbar=K-QT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cleared);
    PrepareSetup();
    // Back to the licence runs the checker again; the boxes keep their state.
    const kqtest::ProcessResult run =
        RunSetup(To(125) + On(125, std::string(c.cleared) + "\nclick 1011") +
                 On(118, "click 1006") + On(125, "click 1001") + On(119, "click 1009") +
                 On(120, "click 1012") + On(123, "click 1005"));
    EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
    Strings checkers;
    Strings installers;
    for (const std::string& start : Events("start")) {
      // The command line is the part of a start event before the first bar.
      const std::string line = start.substr(0, start.find('|'));
      if (Contains(line, "AskInstallChecker")) checkers.push_back(line);
      if (Contains(line, "askToolbarInstaller")) installers.push_back(line);
    }
    EXPECT_EQ(checkers.size(), 2u);
    // The match is exact, spaces included: one follows the quoted path and two more begin the
    // parameters.
    EXPECT_EQ(installers, Strings{"\"C:\\Media\\askToolbarInstaller-1.9.1.0.exe\" " +
                                  std::string(c.parameters)});
  }
}

TEST_F(SetupRun, SuccessPageKeepsOrGivesBackTheDefaultPrinter) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Kovra Quillet Printer"},
      {"click 1027\n", "Office Laser"},
  };
  for (const auto& [choice, expected] : cases) {
    SCOPED_TRACE(expected);
    PrepareSetup();
    // Another printer has to be the default before setup runs, or there would be nothing to give
    // back when 1027 is clicked.
    KqMachine({"printer", "add", "Office Laser", "--driver", "Laser Driver"});
    KqMachine({"printer", "default", "Office Laser"});
    const kqtest::ProcessResult run =
        RunSetup(To(119) + On(119, "click 1009") + On(120, "click 1012") +
                 On(123, choice + std::string("click 1005")));
    EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
    EXPECT_EQ(KqMachine({"printer", "default"}), std::string(expected) + "\n");
  }
}

TEST_F(SetupRun, FailingStepIsShownOnTheProgressPageThenInterrupted) {
  // The 5 set here is the error code the failing call reports, and it comes back in the box as
  // AddPrinter(5).
  PrepareSetup({"fail.AddPrinterA=1 5"});
  const kqtest::ProcessResult run =
      RunSetup(To(119) + On(119, "click 1009") + On(120, "click 1012") +
               "wait msgbox AddPrinter\nanswer ok\n" + On(117, "click 1005"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_EQ(Pages(), (Strings{"116", "118", "125", "119", "120", "124", "117"}));
  EXPECT_EQ(Ended("124"), Strings{"0"});
  // The box came while the progress page was still open.
  const std::string transcript = KqMachine({"transcript"});
  // The transcript lists events in the order they happened, so positions in its text can be
  // compared as times.
  const size_t box = transcript.find(" msgbox \"Kovra Quillet Setup\" \"Error happened");
  ASSERT_NE(box, std::string::npos) << transcript;
  EXPECT_TRUE(Contains(transcript.substr(box, 200), "Error tag = AddPrinter(5)"));
  // find returns the largest possible value when the line is absent, which would satisfy this
  // comparison; the Ended check above makes sure the page's end was recorded.
  EXPECT_LT(box, transcript.find("\"Kovra Quillet Setup Wizard\" \"124\" \"0\""));
}

TEST_F(SetupRun, ProgressPageIgnoresEscWhileTheStepsRun) {
  PrepareSetup();
  // The long running time keeps the installer busy, so page 124 is still open when Esc arrives.
  PartnerExits("askToolbarInstaller-1.9.1.0.exe", "0 100000");
  const kqtest::ProcessResult run =
      RunSetup(To(119) + On(119, "click 1009") + On(120, "click 1012") + On(124, "key ESC") +
               On(123, "click 1005"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  // The single result 1 means the page ended through its finished work; an Esc that got through
  // would have left another result.
  EXPECT_EQ(Ended("124"), Strings{"1"});
  EXPECT_EQ(Pages().back(), "123");
}

TEST_F(SetupRun, LinkLabelsOpenTheirPagesHiddenOrNot) {
  PrepareSetup();
  // The links on page 125 are clicked one after another, so opening a link must leave the wizard
  // on its page.
  const kqtest::ProcessResult run =
      RunSetup(On(116, "click 1028\nclick 1001") + On(118, "click 1006") +
               On(125, "click 1029\nclick 1030\nclick 1033") + Quit(125));
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_EQ(Events("open"), (Strings{kq_setup::kProductPageUrl, kq_setup::kPartnerLicenceUrl,
                                     kq_setup::kPartnerPrivacyUrl, kq_setup::kMakerSiteUrl}));
}

TEST_F(SetupRun, RefusedStartOpensNoPage) {
  PrepareSetup({"administrator=0"});
  const kqtest::ProcessResult run =
      RunSetup("wait msgbox You must have administrator\nanswer ok\n");
  // The output has one line per program that ended, so this exact match also shows that no partner
  // program was started.
  EXPECT_EQ(run.out, "setup.exe 0\n") << run.err;
  EXPECT_EQ(Pages(), Strings{});
  EXPECT_EQ(Boxes(), Strings{"You must have administrator privileges for running the Setup "
                             "program. \nSetup will end."});
}

TEST_F(SetupRun, SecondSetupBringsTheFirstForward) {
  PrepareSetup();
  // The first waits on its first page until the second has been run.
  kqtest::ProcessOptions options;
  options.environment = {{"KQ_MACHINE_ROOT", root()}};
  // RunSetup passes the whole script at once and waits for the end. Here the first setup must stay
  // open while the second runs, so its steps are written in two parts.
  kqtest::BackgroundRun first(kqtest::BuiltProgram("kq-machine"),
                              {"run", "--timeout", kqtest::HangGuardSeconds(), kSetupLine},
                              options);
  first.Write("wait dialog 116\n");
  // Starting the second setup too early could find no first one to bring forward, so the test
  // waits until the transcript shows the step for page 116.
  EXPECT_TRUE(kqtest::PollUntil(
      [&] { return Contains(KqMachine({"transcript"}), "user \"wait dialog 116\""); },
      std::chrono::milliseconds(20)));
  kqtest::ProcessOptions second_options;
  second_options.environment = {{"KQ_MACHINE_ROOT", root()}};
  const kqtest::ProcessResult second =
      kqtest::RunProgram(kqtest::BuiltProgram("setup"), {}, second_options);
  // Written only after the second setup has returned, because the first must still have its window
  // when the request comes.
  first.Write(Quit(116));
  const kqtest::ProcessResult& run = first.Finish();
  EXPECT_TRUE(run.ExitedWith(0)) << run.out << run.err;
  EXPECT_TRUE(second.ExitedWith(0)) << second.err;
  const Strings requests = Events("foreground-request");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(Contains(requests[0], "Kovra Quillet Setup Wizard")) << requests[0];
}

}  // namespace
