// The machine's user through kq-machine run: steps from standard input or a
// file, one script driving two programs, windows found and brought forward
// across processes, failures that end the run with 99, waits given up once
// the program has nothing left to do, and the reader a person uses at a
// terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/transcript.h"
#include "platform/processes/process_records.h"
#include "platform/user/desktop.h"
#include "platform/user/scripted_user_quiet.h"
#include "platform/user/user_steps.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/mutation.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::kHangGuard;

// Runs kq-machine and the demo program as child processes with scripted steps, and checks their
// exit status, their output and the transcript of the machine. SetUp creates the machine and puts
// the demo program into C:\Tools, where the commands given to Run expect it; Run passes the steps
// as standard input, and Transcript reads back what was recorded. Other tests show the dialog
// within the test process under a ScriptedUserDriver, or call the step parser, the quiet check and
// the desktop functions directly.
class ScriptedUser : public OwnMachineRootTest {
 protected:
  void SetUp() override {
    OwnMachineRootTest::SetUp();
    // The machine must exist before a program can be put on it, so init comes before put.
    ASSERT_TRUE(kqtest::RunKqMachine(root(), {"init"}).ExitedWith(0));
    std::filesystem::copy_file(kqtest::BuiltProgram("dialog-demo"), host_.Join("demo.exe"));
    ASSERT_TRUE(
        kqtest::RunKqMachine(root(), {"put", "C:\\Tools", host_.Join("demo.exe")}).ExitedWith(0));
  }

  kqtest::ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input,
                            const std::string& patience = "") {
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    // Without a value the variable is not set at all, and the program keeps its own default.
    if (!patience.empty()) options.environment.push_back({"KQ_UI_PATIENCE_S", patience});
    options.input = input;
    // The options of run come before the caller's arguments, which may begin with a further option
    // such as --script. The timeout ends a run that hangs.
    std::vector<std::string> all = {"run", "--timeout", kqtest::HangGuardSeconds()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return kqtest::RunProgram(kqtest::BuiltProgram("kq-machine"), all, options);
  }

  std::string Transcript() { return kqtest::RunKqMachine(root(), {"transcript"}).out; }

  kqtest::TempDir host_;
};

TEST_F(ScriptedUser, StepsFromStandardInputOrAFileDriveTheProgram) {
  const kqtest::ProcessResult piped =
      Run({"C:\\Tools\\demo.exe"}, "wait dialog 100\ntype 10 hello\nclick 1\n");
  // The exit status is the dialog's result: clicking button 1 gives 1, and Esc further down gives
  // 2.
  EXPECT_TRUE(piped.ExitedWith(1)) << piped.err;
  EXPECT_EQ(piped.out, "demo.exe 1\n");
  const std::string transcript = Transcript();
  for (const char* event :
       {"window \"#32770\" \"Demo dialog\" \"100\"", "user \"type 10 hello\"",
        "text \"10\" \"hello\"", "ended \"#32770\" \"Demo dialog\" \"100\" \"1\""}) {
    EXPECT_NE(transcript.find(event), std::string::npos) << event << "\n" << transcript;
  }

  // Comment lines and blank lines are no steps, and the last line counts without a newline, so
  // these four lines hold two steps.
  std::ofstream(host_.Join("steps")) << "# Esc closes it\nwait title Demo dialog\n\nkey ESC";
  const kqtest::ProcessResult scripted =
      Run({"--script", host_.Join("steps"), "C:\\Tools\\demo.exe"}, "");
  EXPECT_TRUE(scripted.ExitedWith(2)) << scripted.err;
  EXPECT_EQ(scripted.out, "demo.exe 2\n");
}

TEST_F(ScriptedUser, AProgramStartedByHandReadsTheFileItIsGiven) {
  struct Case {
    std::string steps;
    int status;
    std::string message;
  };
  // An empty message is found in any output, so for the first case only the exit status tells.
  const Case cases[] = {
      {"wait dialog 100\nselect 19 2\nclick 1\n", 1, ""},
      {"wait dialog 100\nselect 19 9\n", 99, "step 2: no row 9 in list 19"},
  };
  for (const Case& tried : cases) {
    std::ofstream(host_.Join("by-hand"), std::ios::trunc) << tried.steps;
    kqtest::ProcessOptions options;
    // The demo program runs directly here, without kq-machine, and learns of its steps through
    // KQ_UI_SCRIPT alone.
    options.environment = {{"KQ_MACHINE_ROOT", root()}, {"KQ_UI_SCRIPT", host_.Join("by-hand")}};
    const kqtest::ProcessResult run =
        kqtest::RunProgram(kqtest::BuiltProgram("dialog-demo"), {}, options);
    EXPECT_TRUE(run.ExitedWith(tried.status)) << run.err;
    EXPECT_NE(run.err.find(tried.message), std::string::npos) << run.err;
  }
}

TEST_F(ScriptedUser, OneScriptDrivesAProgramAndTheOneItStarts) {
  const kqtest::ProcessResult run =
      Run({"C:\\Tools\\demo.exe then=C:\\Tools\\demo.exe"},
          "wait dialog 100\ntype 10 first\nclick 1\nwait dialog 100\ntype 10 second\nkey ESC\n");
  // The run ends with the first program's result. The second one's result, 2 for Esc, shows only
  // in the output.
  EXPECT_TRUE(run.ExitedWith(1)) << run.err;
  EXPECT_EQ(run.out, "demo.exe 1\ndemo.exe 2\n");
  const std::string transcript = Transcript();
  EXPECT_NE(transcript.find("text \"10\" \"second\""), std::string::npos) << transcript;
}

TEST_F(ScriptedUser, StepsThatCannotBeDoneEndTheRunWith99) {
  struct Case {
    std::string steps;
    std::string message;
  };
  // The first step of each script can be done, so the failure has to be reported for step 2.
  const Case cases[] = {
      {"wait dialog 100\njump 3\n", "unknown command: 'jump 3'"},
      {"wait dialog 100\nclick 77\n", "no control 77 in window 'Demo dialog'"},
      {"wait dialog 100\nanswer yes\n", "is no message box"},
  };
  for (const Case& tried : cases) {
    const kqtest::ProcessResult run = Run({"C:\\Tools\\demo.exe"}, tried.steps);
    EXPECT_TRUE(run.ExitedWith(99)) << tried.steps << run.err;
    EXPECT_NE(run.err.find(tried.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("step 2"), std::string::npos) << run.err;
  }
}

// The patience is short here: what ends the wait is that the program has
// nothing left to do, which no slowness of the machine brings about.
TEST_F(ScriptedUser, AWaitEndsTheRunOnceTheProgramWaitsIdleForThePatience) {
  // The last argument sets the patience to one second, which the message repeats as "for 1 s".
  const kqtest::ProcessResult run = Run({"C:\\Tools\\demo.exe"}, "wait dialog 555\n", "1");
  EXPECT_TRUE(run.ExitedWith(99)) << run.err;
  EXPECT_NE(run.err.find("step 1: gave up on 'wait dialog 555': the foreground is window 'Demo "
                         "dialog', and the program has had nothing left to do for 1 s"),
            std::string::npos)
      << run.err;
}

TEST_F(ScriptedUser, WaitsEndOnceTheProgramWaitsIdleForThePatience) {
  struct Case {
    std::vector<std::string> steps;
    std::string message;
  };
  // In the first two cases the wait itself is never met. In the third it is met at once, but the
  // script is then used up while the dialog is still open, which gives a message of its own.
  const Case cases[] = {
      {{"wait dialog 555"}, "gave up on 'wait dialog 555'"},
      {{"wait msgbox"}, "gave up on 'wait msgbox'"},
      {{"wait dialog 100"},
       "no step left; the foreground is window 'Demo dialog', and the program has had nothing "
       "left to do for 0.3 s"},
  };
  for (const Case& tried : cases) {
    kqtest::ScriptedUserDriver user(tried.steps, std::chrono::milliseconds(300));
    // A dialog that the user gives up on returns -1, not the result of a button.
    EXPECT_EQ(kqtest::ShowDemoDialog(nullptr), -1);
    EXPECT_NE(user.failure().find(tried.message), std::string::npos) << user.failure();
  }
}

// A program that works, or sleeps on a timer, for longer than the patience
// still has something to do: the wait goes on until its window comes.
TEST_F(ScriptedUser, AWaitOutlastsAProgramAtWork) {
  // Five times the patience of 500 ms given to the driver below, so a wait that counted only
  // elapsed time would give up before the title changes.
  constexpr auto kWork = std::chrono::milliseconds(2500);
  const std::pair<const char*, std::function<void()>> works[] = {
      {"computes",
       [&] {
         const auto until = std::chrono::steady_clock::now() + kWork;
         // The loop is empty on purpose: it keeps the thread running on the processor, whereas the
         // second case has it asleep on a timer.
         while (std::chrono::steady_clock::now() < until) {
         }
       }},
      {"sleeps", [&] { std::this_thread::sleep_for(kWork); }},
  };
  for (const auto& [how, to_do] : works) {
    SCOPED_TRACE(how);
    // A lambda cannot capture a structured binding before C++20, so the worker captures this plain
    // reference instead.
    const std::function<void()>& work = to_do;
    std::thread worker;
    kqtest::DemoObserver observer;
    observer.on_init = [&](HWND dialog) {
      worker = std::thread([&work, dialog] {
        work();
        SetWindowTextA(dialog, "Done at last");
      });
    };
    // The title appears only when the work is over, so Esc cannot close the dialog any earlier.
    kqtest::ScriptedUserDriver user({"wait title Done at last", "key ESC"},
                                    std::chrono::milliseconds(500));
    EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDCANCEL);
    worker.join();
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(user.taken(), 2u);
  }
}

// How a sleeping thread's call, as /proc tells it, counts: a wait for
// something to do is quiet; a timer, or a thread that woke, is not.
TEST(QuietWatch, ThreadsBlockOnlyInCallsThatWaitForSomething) {
  // Builds a line as /proc/<pid>/syscall shows it: the number of the call first, then its
  // arguments and two addresses. Only the number differs between these cases.
  const auto call = [](long number) { return std::to_string(number) + " 0x1 0x2 0x7ffd 0x7f00\n"; };
  const struct {
    std::string text;
    bool blocked;
  } cases[] = {
      {call(SYS_futex), true},
      {call(SYS_read), true},
      {"-1 0x7ffd 0x7f00\n", true},  // blocked outside any call
      {"", true},                     // nothing told: the state decides
      {call(SYS_nanosleep), false},
      {call(SYS_clock_nanosleep), false},
      {"running\n", false},
      {"running", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kq::WaitsInBlockingCall(c.text), c.blocked) << c.text;
  }
}

TEST_F(ScriptedUser, FindsAndBringsForwardAnotherProcesssWindow) {
  const uint64_t first = kq::LastTranscriptSequence();
  kqtest::ProcessResult found;
  std::thread finder;
  kqtest::DemoObserver observer;
  observer.on_init = [&](HWND dialog) {
    // The search runs on a thread of its own because on_init has to return before the dialog's
    // loop can serve the request to come forward.
    finder = std::thread([&, dialog] {
      kqtest::ProcessOptions options;
      options.environment = {{"KQ_MACHINE_ROOT", root()}};
      found = kqtest::RunProgram(kqtest::BuiltProgram("dialog-demo"),
                                 {std::string("find=") + kqtest::kDemoTitle}, options);
      // The owner does it in its loop: wait until it is recorded.
      kqtest::PollUntil([&] {
        for (const kq::TranscriptEvent& event : kq::ReadTranscript(first)) {
          // The pid matters: only the process that owns the window records the foreground change
          // under its own.
          if (event.event == "foreground" && event.pid == ::getpid()) return true;
        }
        return false;
      });
      // Ending the dialog any earlier could remove the window before the request has been carried
      // out.
      EndDialog(dialog, 6);
    });
  };
  kqtest::ScriptedUserDriver user({});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), 6);
  finder.join();
  EXPECT_TRUE(found.ExitedWith(0)) << found.err;
  bool requested = false;
  bool done = false;
  for (const kq::TranscriptEvent& event : kq::ReadTranscript(first)) {
    // The request must come from the other process and the change itself from this one, so each
    // event is matched with its pid.
    requested = requested || (event.event == "foreground-request" && event.pid != ::getpid());
    done = done || (event.event == "foreground" && event.pid == ::getpid());
  }
  EXPECT_TRUE(requested);
  EXPECT_TRUE(done);
}

// Two runs on one machine: the second brings the first one's window
// forward, and the steps the first is given at once are taken, each
// recorded, none lost to the other run's script.
TEST_F(ScriptedUser, StepsRightAfterAnotherRunsForegroundRequestAreTaken) {
  kqtest::ProcessOptions options;
  options.environment = {{"KQ_MACHINE_ROOT", root()}};
  // This run stays open in the background, so steps can be written to it one by one while the
  // other run comes and goes.
  kqtest::BackgroundRun first(
      kqtest::BuiltProgram("kq-machine"),
      {"run", "--timeout", kqtest::HangGuardSeconds(), "C:\\Tools\\demo.exe"}, options);
  first.Write("wait dialog 100\n");
  // Once the first step is recorded, the first run's dialog is up, and the second run has a window
  // to find.
  ASSERT_TRUE(kqtest::PollUntil(
      [&] { return Transcript().find("user \"wait dialog 100\"") != std::string::npos; },
      std::chrono::milliseconds(20)));
  // The second run gets no steps: it only looks for the title, and its status 0 says that it found
  // it.
  const kqtest::ProcessResult second =
      Run({std::string("C:\\Tools\\demo.exe \"find=") + kqtest::kDemoTitle + "\""}, "");
  EXPECT_TRUE(second.ExitedWith(0)) << second.out << second.err;
  first.Write("type 10 brought forward\nclick 1\n");
  const kqtest::ProcessResult& run = first.Finish();
  EXPECT_TRUE(run.ExitedWith(1)) << run.out << run.err;
  const std::string transcript = Transcript();
  const size_t request = transcript.find(" foreground-request ");
  ASSERT_NE(request, std::string::npos) << transcript;
  // Each search starts where the last event was found, so the events must come after the request
  // and in this order. One recorded before the request would not count.
  size_t at = request;
  for (const char* event : {"user \"type 10 brought forward\"", "text \"10\" \"brought forward\"",
                            "user \"click 1\""}) {
    at = transcript.find(event, at);
    ASSERT_NE(at, std::string::npos) << event << "\n" << transcript;
  }
}

// Reads the terminal until `token` appears, or the hang guard's time runs out.
bool ReadUntil(int terminal, const std::string& token, std::string* seen) {
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  // The text is kept between calls, so a token that arrived along with an earlier one is found
  // without reading again.
  while (seen->find(token) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready{terminal, POLLIN, 0};
    // The short poll lets the loop look at the deadline ten times a second even when the terminal
    // stays silent.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    // On Linux, reading from a terminal whose other side has closed fails instead of reporting an
    // end, so both count as the end here.
    if (got <= 0) return false;
    seen->append(buffer, static_cast<size_t>(got));
  }
  return true;
}

TEST_F(ScriptedUser, APersonAtATerminalClicksThrough) {
  int terminal = -1;
  const std::string machine = kqtest::BuiltProgram("kq-machine");
  // The child gets a new terminal as its standard input, output and error, so kq-machine sees a
  // person's terminal and not a pipe.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  // The child turns into kq-machine. If that fails it leaves through _exit, so that it neither
  // goes on with the test nor runs the exit handlers copied from the parent.
  if (child == 0) {
    ::setenv("KQ_MACHINE_ROOT", root().c_str(), 1);
    const std::string guard = kqtest::HangGuardSeconds();
    ::execl(machine.c_str(), machine.c_str(), "run", "--timeout", guard.c_str(),
            "C:\\Tools\\demo.exe", nullptr);
    ::_exit(127);
  }
  std::string seen;
  // The reader lists the controls of the window with id, class and text. Waiting for this row
  // makes sure that the dialog is up before anything is typed.
  EXPECT_TRUE(ReadUntil(terminal, "  10 Edit \"\"", &seen)) << seen;
  EXPECT_TRUE(ReadUntil(terminal, "  19 SysListView32", &seen)) << seen;
  const std::string type = "type 10 hi\n";
  ASSERT_EQ(::write(terminal, type.data(), type.size()), static_cast<ssize_t>(type.size()));
  // After a step the controls are listed again. The new text and the focus mark tell this listing
  // from the first one.
  EXPECT_TRUE(ReadUntil(terminal, "  10 Edit \"hi\" focused", &seen)) << seen;
  const std::string click = "click 1\n";
  ASSERT_EQ(::write(terminal, click.data(), click.size()), static_cast<ssize_t>(click.size()));
  EXPECT_TRUE(ReadUntil(terminal, "demo.exe 1", &seen)) << seen;
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  // The demo program's result 1 is passed on as the exit status of kq-machine.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace

namespace {

TEST_F(ScriptedUser, DamagedScriptsAndDesktopsAreReadSafely) {
  const std::string script =
      "wait dialog 100\nwait title Demo dialog\nwait msgbox Sure\nclick 1\nselect 19 2\n"
      "type 10 some text\nkey ESC\nhover 12\nleave\nanswer yes\n";
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(script, 22, 300)) {
    std::string_view rest = mutant.bytes;
    while (!rest.empty()) {
      // Without a further newline, find returns npos, and the minimum turns that into the end of
      // the text.
      const size_t end = std::min(rest.find('\n'), rest.size());
      std::string error;
      const std::optional<kq::UserStep> step = kq::ParseUserStep(rest.substr(0, end), &error);
      // The parser must give a step or a reason; a refusal without an error text is the failure
      // looked for here.
      EXPECT_TRUE(step.has_value() || !error.empty()) << mutant.description;
      // Removing more than is left is undefined, so the last line needs the limit: for "leave"
      // without a newline, end is 5 and 5 characters are removed, not 6.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  // A desktop written by a damaged process lists only whole entries of
  // live processes.
  const std::string desktop =
      "window " + std::to_string(::getpid()) + " 0 4 1 \"#32770\" \"T\"\n" + "foreground 1 2 3\n";
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(desktop, 23, 200)) {
    std::ofstream(root() + "/desktop", std::ios::binary | std::ios::trunc) << mutant.bytes;
    // Entries that cannot be read may be missing from the list, but one that is listed must name a
    // living process by both its pid and its start.
    for (const kq::DesktopWindow& window : kq::DesktopWindows()) {
      EXPECT_TRUE(kq::IsProcessAlive(window.pid, window.start)) << mutant.description;
    }
    // The result is not looked at; the call only has to return on damaged input.
    kq::DesktopForeground();
  }
}

// The user brings a window forward when the machine has no foreground; a
// window that published itself first, or one closed meanwhile, keeps it so.
TEST_F(ScriptedUser, AFreeForegroundGoesOnlyToAShownWindow) {
  // The handles are bare numbers with no real window behind them, as these functions work on the
  // published entries.
  const auto handle = [](uintptr_t value) { return reinterpret_cast<HWND>(value); };
  // Gives 0 when no window holds the foreground, a value that none of the handles below uses.
  const auto foreground = []() -> uintptr_t {
    const std::optional<kq::DesktopWindow> window = kq::DesktopForeground();
    return window ? window->value : 0;
  };
  kq::PublishWindow(handle(4), "#32770", "Closed", true);
  kq::PublishWindow(handle(8), "#32770", "Shown", true);
  kq::PublishWindow(handle(12), "#32770", "Hidden", false);
  kq::PublishForeground(handle(8));
  // Window 4 is shown and could take a free foreground, but window 8 holds it, so the claim
  // changes nothing.
  kq::ClaimFreeForeground(handle(4));
  EXPECT_EQ(foreground(), 8u) << "the foreground is taken";
  // Publishing null frees the foreground, which the claims below depend on.
  kq::PublishForeground(nullptr);
  // Withdrawing removes the entry, so the next claim names a window that is no longer listed, and
  // the one after it a window that was published as hidden.
  kq::WithdrawFromDesktop(handle(4));
  kq::ClaimFreeForeground(handle(4));
  kq::ClaimFreeForeground(handle(12));
  EXPECT_EQ(foreground(), 0u) << "closed and hidden windows are passed over";
  // Window 8 lost the foreground but is still published as shown, so its claim succeeds.
  kq::ClaimFreeForeground(handle(8));
  EXPECT_EQ(foreground(), 8u);
}

}  // namespace
