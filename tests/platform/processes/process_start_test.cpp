// Machine programs started as Windows starts them: the command line's
// program found as Windows finds it, suspended starts, the priority hand-over
// that lets a program delete its creator's image, exit codes, the images
// that running programs hold, and the transcript of it all.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "platform/core/last_error.h"
#include "platform/machine/transcript.h"
#include "tests/platform/processes/machine_program_fixture.h"

namespace {

// Starts the installed test program with command lines that tell it what to do, then checks the
// traces it leaves: lines in the record file, exit codes, files that can or cannot be changed, and
// transcript events. Some tests create the process themselves and must call Finish to wait for it
// and close its handles. Others run a whole machine through RunKqMachine, which also reports each
// program's exit code. A creator's end does not mean that its child has ended, so tests that watch
// such a child poll with Eventually.
class ProcessStart : public MachineProgramTest {};
class RunningImage : public MachineProgramTest {};
class Transcript : public MachineProgramTest {};

TEST_F(ProcessStart, CommandLinesFindTheirProgramAsOnWindows) {
  // A second program at the path that the unquoted line yields when it is cut at its first blank.
  ASSERT_TRUE(CopyFileA("C:\\Program Files\\Tool.exe", "C:\\Program.exe", FALSE));
  WriteHostFile(Host("C:\\notes.exe"), "not a program");
  // Begins with the blank that separates it from the program. Rows whose whole program path is
  // recognised expect the tail without that blank, hence substr(1).
  const std::string record = " record=" + record_file();
  // The image is recorded under its full stored name, however the line spells it: "TOOL" without
  // an extension and the short PROGRA~1 both give "C:\Program Files\Tool.exe".
  const struct {
    std::string line;
    DWORD error;
    std::string image_and_tail;  // of the record, when it started
  } cases[] = {
      // Unquoted: "C:\Program.exe" is tried first and wins, as on Windows.
      {"C:\\Program Files\\Tool.exe" + record, 0, "C:\\Program.exe|Files\\Tool.exe" + record},
      {"\"C:\\Program Files\\Tool.exe\"" + record, 0,
       "C:\\Program Files\\Tool.exe|" + record.substr(1)},
      {"\"c:\\program files\\TOOL\"" + record, 0,
       "C:\\Program Files\\Tool.exe|" + record.substr(1)},
      {"C:\\PROGRA~1\\Tool" + record, 0, "C:\\Program Files\\Tool.exe|" + record.substr(1)},
      {"C:\\notes.exe", ERROR_BAD_EXE_FORMAT, ""},
      {"C:\\None\\x.exe", ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    // The rows share one record file, and the check below expects exactly one line in it.
    std::filesystem::remove(record_file());
    PROCESS_INFORMATION started{};
    DWORD error = 0;
    EXPECT_EQ(Start(test.line, 0, &started, &error), test.error == 0);
    EXPECT_EQ(error, test.error);
    // A failed start leaves no process to wait for and no handles to close.
    if (test.error != 0) continue;
    EXPECT_EQ(Finish(&started), 0u);
    ASSERT_EQ(Records().size(), 1u);
    // IMAGE|TAIL|FOLDER|SHOW: started from this process's folder, C:\ .
    EXPECT_EQ(Records()[0], test.image_and_tail + "|C:\\|10");
  }
}

TEST_F(ProcessStart, ProgramsStartInTheFolderGivenOrTheirCreators) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work Folder", nullptr));
  // A null folder stands for the creator's own. The cast gives both list elements the same type,
  // which the braced list needs.
  for (const char* folder : {"C:\\WORKFO~1", static_cast<const char*>(nullptr)}) {
    std::filesystem::remove(record_file());
    // Built anew in each round, because CreateProcessA takes a writable command line.
    std::string line = "C:\\PROGRA~1\\Tool.exe record=" + record_file();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                               &startup, &started));
    EXPECT_EQ(Finish(&started), 0u);
    ASSERT_EQ(Records().size(), 1u);
    const std::string expected_folder = folder ? "C:\\Work Folder" : "C:\\";
    // The record starts with "C:" but has no bar before it, so the first "|C:" opens the folder
    // field. Cutting there leaves "|C:\Work Folder|10", without the host path of the record file.
    // The folder was given as WORKFO~1 and is reported by its long name.
    EXPECT_EQ(Records()[0].substr(Records()[0].find("|C:")), "|" + expected_folder + "|10");
  }
}

TEST_F(ProcessStart, NothingRunsBeforeResumeThread) {
  PROCESS_INFORMATION started{};
  // Uses the short folder name because this line is put inside a quoted argument, where a path
  // with a blank would need quotes of its own.
  const std::string child = "C:\\PROGRA~1\\Tool.exe record=" + record_file();
  ASSERT_TRUE(Start("\"C:\\Program Files\\Tool.exe\" record=" + record_file() +
                        " \"suspended=" + child + " note=child\"",
                    0, &started));
  EXPECT_EQ(Finish(&started), 0u);
  // Finish waited for the creator only; the resumed child may still be writing its two lines.
  ASSERT_TRUE(Eventually([&] { return Records().size() == 4; }));
  const std::vector<std::string> records = Records();
  // The creator notes this just before it resumes the child. The child's first line comes after
  // it, so nothing of the child ran while it was suspended.
  EXPECT_EQ(records[1], "C:\\Program Files\\Tool.exe note resuming");
  EXPECT_EQ(records[2].rfind("C:\\Program Files\\Tool.exe|record=", 0), 0u) << records[2];
  EXPECT_EQ(records[3], "C:\\Program Files\\Tool.exe note child");

  SetLastError(0);
  // A handle that was never given out makes the call return -1 in place of a suspend count.
  EXPECT_EQ(ResumeThread(reinterpret_cast<HANDLE>(0x5151)), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessStart, ExitCodesWhileRunningAfterExitAndAfterASignal) {
  PROCESS_INFORMATION started{};
  // The sleep keeps the program alive long enough for the first query to see STILL_ACTIVE; Finish
  // then reads the real code.
  ASSERT_TRUE(Start("C:\\PROGRA~1\\Tool.exe sleep=300 exit=7", 0, &started));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(Finish(&started), 7u);

  // Finish closed the earlier handles, so the structure can be used again. A program ended by
  // SIGKILL has no exit code of its own, and 3 is reported for it.
  ASSERT_TRUE(Start("C:\\PROGRA~1\\Tool.exe sleep=30000", 0, &started));
  ::kill(static_cast<pid_t>(started.dwProcessId), SIGKILL);
  EXPECT_EQ(Finish(&started), 3u);
}

// The program deleting its creator's image, as an uninstaller does: the
// IDLE shell runs only once its HIGH creator has ended.
TEST_F(ProcessStart, IdleChildRunsAfterItsCreatorEnds) {
  // The creator hands over first, then sleeps and writes "leaving". The sleep leaves a gap in
  // which a child that ran too early would get its lines in first.
  const std::string line = "C:\\PROGRA~1\\Tool.exe record=" + record_file() +
                           " \"hand-over=C:\\Program Files\\Tool.exe record=" + record_file() +
                           " note=child\" sleep=300 note=leaving";
  const kqtest::ProcessResult run = kqtest::RunKqMachine(root(), {"run", line});
  ASSERT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.out, "Tool.exe 0\nTool.exe 0\n");
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], "C:\\Program Files\\Tool.exe note leaving");
  EXPECT_EQ(records[3], "C:\\Program Files\\Tool.exe note child");
}

TEST_F(RunningImage, HeldWhileItsProgramRunsAndFreedByExitOrKill) {
  ASSERT_TRUE(CopyFileA("C:\\Program Files\\Tool.exe", "C:\\Program Files\\Other.exe", FALSE));
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "exited");
    PROCESS_INFORMATION started{};
    // The long sleep far outlasts the checks, so in that round it is the kill that ends the
    // program.
    ASSERT_TRUE(
        Start(std::string("C:\\PROGRA~1\\Tool.exe ") + (killed ? "sleep=30000" : "sleep=500"), 0,
              &started));
    // A running image refuses both changes, but with different errors: deleting gives
    // ERROR_ACCESS_DENIED, copying over it ERROR_SHARING_VIOLATION.
    EXPECT_FALSE(DeleteFileA("C:\\Program Files\\TOOL.EXE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFileA("C:\\Program Files\\Other.exe", "C:\\PROGRA~1\\Tool.exe", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (killed) ::kill(static_cast<pid_t>(started.dwProcessId), SIGKILL);
    Finish(&started);
    // Other.exe is a copy of the same program, so the next round can start Tool.exe again.
    EXPECT_TRUE(CopyFileA("C:\\Program Files\\Other.exe", "C:\\PROGRA~1\\Tool.exe", FALSE));
  }
  EXPECT_TRUE(DeleteFileA("C:\\Program Files\\Tool.exe"));
}

// The shell deletes the image of a creator that a kill -9 ended.
TEST_F(RunningImage, ShellDeletesTheImageOfAKilledCreator) {
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(
      Start("C:\\PROGRA~1\\Tool.exe \"hand-over=C:\\WINDOWS\\system32\\cmd.exe /c del "
            "C:\\PROGRA~1\\Tool.exe\" sleep=30000",
            0, &started));
  // The kill must wait until the shell has been resumed. A creator killed before that would leave
  // the shell suspended and the image in place.
  ASSERT_TRUE(Eventually([] {
    for (const kq::TranscriptEvent& event : kq::ReadTranscript(0)) {
      if (event.event == "resume") return true;
    }
    return false;
  }));
  // The shell has been resumed, yet the image stays as long as its creator lives.
  EXPECT_NE(GetFileAttributesA("C:\\Program Files\\Tool.exe"), INVALID_FILE_ATTRIBUTES);
  ::kill(static_cast<pid_t>(started.dwProcessId), SIGKILL);
  Finish(&started);
  // The test holds no handle to the shell, so it watches for the effect.
  EXPECT_TRUE(Eventually(
      [] { return GetFileAttributesA("C:\\Program Files\\Tool.exe") == INVALID_FILE_ATTRIBUTES; }));
}

TEST_F(Transcript, EventsOfAHandOverInOrder) {
  const kqtest::ProcessResult run = kqtest::RunKqMachine(
      root(), {"run",
               "C:\\PROGRA~1\\Tool.exe \"hand-over=C:\\WINDOWS\\system32\\cmd.exe /c del "
               "C:\\PROGRA~1\\Tool.exe\" exit=4"});
  // The run passes on the code of the program it started, 4, and not the shell's 0. It also lists
  // the shell, which ends after its creator.
  EXPECT_TRUE(run.ExitedWith(4)) << run.err;
  EXPECT_EQ(run.out, "Tool.exe 4\ncmd.exe 0\n");
  EXPECT_EQ(GetFileAttributesA("C:\\Program Files\\Tool.exe"), INVALID_FILE_ATTRIBUTES);

  const std::vector<kq::TranscriptEvent> events = kq::ReadTranscript(0);
  // The loop below indexes the expected rows by event, so a different count must stop the test
  // here.
  ASSERT_EQ(events.size(), 7u);
  // An event names the program it concerns, not the one that caused it: the creator resumes the
  // shell, and the event stands under cmd.exe.
  const struct {
    const char* image;
    const char* event;
    std::vector<std::string> fields;
  } expected[] = {
      {"Tool.exe",
       "start",
       {"C:\\PROGRA~1\\Tool.exe \"hand-over=C:\\WINDOWS\\system32\\cmd.exe /c del "
        "C:\\PROGRA~1\\Tool.exe\" exit=4",
        "10", "C:\\"}},
      {"cmd.exe",
       "start",
       {"C:\\WINDOWS\\system32\\cmd.exe /c del C:\\PROGRA~1\\Tool.exe", "0", "C:\\"}},
      {"Tool.exe", "priority", {"HIGH"}},
      {"cmd.exe", "priority", {"IDLE"}},
      {"cmd.exe", "resume", {}},
      {"Tool.exe", "exit", {"4"}},
      {"cmd.exe", "exit", {"0"}},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    // Sequence numbers start at 1 and have no gaps, across both programs.
    EXPECT_EQ(events[i].sequence, i + 1);
    EXPECT_EQ(events[i].image, expected[i].image);
    EXPECT_EQ(events[i].event, expected[i].event);
    EXPECT_EQ(events[i].fields, expected[i].fields);
  }
  // A priority event carries the process id of the program whose priority changed, the same as in
  // its start event.
  EXPECT_EQ(events[0].pid, events[2].pid);
  EXPECT_EQ(events[1].pid, events[3].pid);
}

TEST_F(Transcript, ImageNamesWithBlanksReadBack) {
  ASSERT_TRUE(CopyFileA("C:\\Program Files\\Tool.exe", "C:\\Program Files\\My Tool.exe", FALSE));
  const kqtest::ProcessResult run =
      kqtest::RunKqMachine(root(), {"run", "\"C:\\Program Files\\My Tool.exe\" exit=2"});
  EXPECT_TRUE(run.ExitedWith(2)) << run.err;
  EXPECT_EQ(run.out, "My Tool.exe 2\n");
  const std::vector<kq::TranscriptEvent> events = kq::ReadTranscript(0);
  ASSERT_EQ(events.size(), 2u);
  // The blank in the name must not split the event into the wrong fields.
  EXPECT_EQ(events[1].image, "My Tool.exe");
  EXPECT_EQ(events[1].event, "exit");
}

}  // namespace
