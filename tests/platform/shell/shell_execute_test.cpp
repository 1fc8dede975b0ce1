// The shell's ShellExecuteExW: commands registered under HKEY_CLASSES_ROOT,
// command lines split as on Windows, started processes and their handles.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/wait.h"
#include "platform/processes/command_line.h"
#include "platform/shell/shell_execute.h"
#include "platform/text/wide_text.h"
#include "tests/support/classes_root.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// The text must be valid UTF-8, because the result of the conversion is used without a check.
std::u16string Wide(const std::string& text) { return *kq::WideFromUtf8(text); }

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Gives an empty string for a file that is not there, so a program that did not run shows up as a
// failed comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls for a file that a program writes when nobody waits for it.
bool Appears(const std::string& path) {
  return kqtest::PollUntil([&] { return Exists(path); });
}

// The tests register a small shell script as the command for a file type, run a verb on a document
// of that type, and then look at what the script left in folder_. The helpers build these pieces:
// WriteScript and WriteDocument make the files, PrintInfo fills in the call, and ExecuteAndWait
// runs it to the end.
class ShellExecute : public OwnMachineRootTest {
 protected:
  // An executable shell script in the test's folder.
  std::string WriteScript(const std::string& name, const std::string& body) {
    const std::string path = folder_.Join(name);
    // The unnamed stream is closed at the end of the statement. That matters, as Linux refuses to
    // execute a file that is still open for writing. The stream also makes the file without
    // execute permission, so the mode has to be set afterwards.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // A script that writes each of its arguments after the first, in
  // brackets, one a line, to the file its first argument names.
  std::string RecordingScript() {
    // The output is written under another name and then moved into place, so a reader finds either
    // no file or the whole of it.
    return WriteScript("record.sh",
                       "out=$1; shift\n"
                       "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\"\n"
                       "mv \"$out.part\" \"$out\"\n");
  }

  // A file to run verbs on.
  std::string WriteDocument(const std::string& name) {
    // The content does not matter; the verb is looked up by the extension in the name.
    const std::string path = folder_.Join(name);
    std::ofstream(path) << "text\n";
    return path;
  }

  // The structure keeps only a pointer into file, so the string must outlive every use of the
  // structure. That is why most callers hold it in a variable of their own.
  static SHELLEXECUTEINFOW PrintInfo(const std::u16string& file, ULONG mask) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.lpVerb = u"Print";
    info.lpFile = file.c_str();
    info.nShow = SW_HIDE;
    return info;
  }

  // Runs the verb and waits for the program.
  static void ExecuteAndWait(SHELLEXECUTEINFOW info) {
    // The structure was passed by value, so the added flag does not reach the caller's copy.
    info.fMask |= SEE_MASK_NOCLOSEPROCESS;
    // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks of the
    // output then fail as well.
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(info.hProcess));
  }

  kqtest::TempDir folder_;
};

// Splits lines directly, without starting anything, so that each quoting rule can be seen alone.
TEST_F(ShellExecute, SplitsCommandLinesAsWindowsDoes) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> arguments;
  };
  // Backslashes count only before a quote, and there in pairs: four and a quote give two
  // backslashes and begin a quoted part, while three and a quote give one backslash and a plain
  // quote. Without a quote behind them, as in a\\b, they stay as they are. Inside a quoted part a
  // doubled quote stands for one, an empty pair is an empty argument, and a missing closing quote
  // reaches to the end of the line.
  const Case cases[] = {
      {u"prog a  b", {u"prog", u"a", u"b"}},
      {u" \tprog\t\"a b\"  ", {u"prog", u"a b"}},
      {u"\"C:\\Program Files\\x.exe\" c", {u"C:\\Program Files\\x.exe", u"c"}},
      // The program's name keeps its backslashes and loses only its quotes.
      {u"pro\"g ra\"m\\ x", {u"prog ram\\", u"x"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},
      {u"p a\\\\\\\\\"b c\"", {u"p", u"a\\\\b c"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p \"a\"\"b\" c", {u"p", u"a\"b", u"c"}},
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p \"open to the end", {u"p", u"open to the end"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"", {}},
      {u"  ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kq::SplitCommandLine(c.line), c.arguments) << kq::Utf8FromWide(c.line);
  }
}

// "%1" stands for the whole path, whatever it holds, and the verb is found
// whatever its case.
TEST_F(ShellExecute, PassesThePathWholeToTheRegisteredCommand) {
  const std::string script = RecordingScript();
  const std::string out = folder_.Join("arguments");
  // The path is asked for twice, once within quotes and once bare after --file=. Both must arrive
  // as one argument.
  ASSERT_TRUE(kqtest::RegisterShellCommand(
      u"txt", u"txtfile", u"print",
      u"\"" + Wide(script) + u"\" \"" + Wide(out) + u"\" \"%1\" --file=%1 plain"));
  // The name holds spaces, quotes, a backslash and a %1 of its own. If it were put into the
  // command before the line is split, it would fall apart into several arguments, and its %1 must
  // not be replaced again.
  const std::string document = WriteDocument("it's a \"quoted\" 100%1 name\\ here.txt");

  // The output is removed before each round, so what an earlier verb left behind cannot pass for
  // the result of this one.
  for (const char16_t* verb : {u"Print", u"PRINT", u"print"}) {
    ::unlink(out.c_str());
    const std::u16string file = Wide(document);
    SHELLEXECUTEINFOW info = PrintInfo(file, 0);
    info.lpVerb = verb;
    ExecuteAndWait(info);
    // The script uses up its first argument as the name of the output file, so the list begins
    // with the document.
    EXPECT_EQ(ReadFile(out), "[" + document + "]\n[--file=" + document + "]\n[plain]\n");
  }
}

// Registered with kq-machine by the classes root's short name, found through
// HKEY_LOCAL_MACHINE\Software\Classes as well.
TEST_F(ShellExecute, KqMachineRegistersUnderTheClassesRoot) {
  const std::string script = RecordingScript();
  const std::string out = folder_.Join("arguments");
  const std::string machine = kqtest::BuiltProgram("kq-machine");
  const std::string command = "\"" + script + "\" \"" + out + "\" \"%1\"";
  // Two entries lead from a file to its command: the extension's unnamed value gives the class,
  // and the class's shell\print\command key gives the command line. An empty name stands for a
  // key's unnamed value.
  ASSERT_TRUE(kqtest::RunProgram(machine, {"reg", "set", "HKCR", ".kqt", "", "REG_SZ", "kqtfile"})
                  .ExitedWith(0));
  // The root is given by its long name in small letters here, and must lead to the same place as
  // HKCR above.
  ASSERT_TRUE(kqtest::RunProgram(machine, {"reg", "set", "hkey_classes_root",
                                           "kqtfile\\shell\\print\\command", "", "REG_SZ", command})
                  .ExitedWith(0));
  const kqtest::ProcessResult long_name =
      kqtest::RunProgram(machine, {"reg", "get", "HKLM", "Software\\Classes\\.kqt", ""});
  EXPECT_EQ(long_name.out, "REG_SZ kqtfile\n");
  const kqtest::ProcessResult missing =
      kqtest::RunProgram(machine, {"reg", "get", "HKCR", ".kqt", "x"});
  // The message names the key by its place in HKEY_LOCAL_MACHINE, although the tool was asked for
  // it under HKCR.
  EXPECT_NE(missing.err.find("HKEY_LOCAL_MACHINE\\Software\\Classes\\.kqt"), std::string::npos)
      << missing.err;

  const std::string document = WriteDocument("notes.kqt");
  // The temporary string lives until the whole statement ends, so lpFile stays valid during the
  // call.
  ExecuteAndWait(PrintInfo(Wide(document), 0));
  EXPECT_EQ(ReadFile(out), "[" + document + "]\n");
}

// Standard input is the null device, a signal this process ignores is not
// ignored there, the working folder is the one asked for, and no descriptor
// but the standard ones is inherited.
TEST_F(ShellExecute, StartsTheProgramAfresh) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  // Below 3 it would be one of the standard descriptors, which the program is meant to have.
  ASSERT_GE(leaked, 3);
  struct sigaction ignore = {}, saved = {};
  // An ignored signal stays ignored across exec unless it is reset, so this would reach the
  // program if the start did nothing about it.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);

  const std::string out = folder_.Join("fresh");
  // The script writes up to four lines in a fixed order: where its standard input leads, its mask
  // of ignored signals, its working folder, and "inherited" only if the descriptor opened above
  // exists there too. The reads below depend on this order.
  const std::string script =
      WriteScript("fresh.sh",
                  "{ readlink /proc/$$/fd/0\n"
                  "  sed -n 's/^SigIgn:\\t//p' /proc/$$/status\n"
                  "  pwd\n"
                  "  [ -e /proc/$$/fd/" +
                      std::to_string(leaked) + " ] && echo inherited; } > \"" + out + "\"\n");
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"txt", u"txtfile", u"print", Wide(script)));
  const std::string document = WriteDocument("a.txt");
  const std::string working = folder_.Join("work");
  ::mkdir(working.c_str(), 0755);
  // Both strings are named because the structure holds pointers into them until the call is over.
  const std::u16string file = Wide(document), directory = Wide(working);
  SHELLEXECUTEINFOW info = PrintInfo(file, 0);
  info.lpDirectory = directory.c_str();
  ExecuteAndWait(info);

  // Put back before the checks, so that SIGPIPE is not left ignored for the tests that follow in
  // this process.
  sigaction(SIGPIPE, &saved, nullptr);
  ::close(leaked);
  std::istringstream lines(ReadFile(out));
  std::string input, ignored, folder, more;
  std::getline(lines, input);
  std::getline(lines, ignored);
  std::getline(lines, folder);
  EXPECT_EQ(input, "/dev/null");
  // The mask is in hex, with signal n at bit n - 1. SIGPIPE is 13 on Linux, so the bit is 0x1000.
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
  EXPECT_EQ(folder, working);
  EXPECT_FALSE(std::getline(lines, more)) << more;  // "inherited" would stand here
}

TEST_F(ShellExecute, TheProcessHandleIsSignalledWhenTheProgramEnds) {
  const std::string marker = folder_.Join("marker");
  // The script sleeps for 300 ms before it touches the marker, which leaves room for the two short
  // waits below to time out while it runs.
  const std::string script = WriteScript("slow.sh", "sleep 0.3\ntouch \"" + marker + "\"\n");
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"txt", u"txtfile", u"print", Wide(script)));
  const std::u16string file = Wide(WriteDocument("a.txt"));
  SHELLEXECUTEINFOW info = PrintInfo(file, SEE_MASK_NOCLOSEPROCESS);
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);

  // A wait of 0 only asks for the state, and the next one really waits for 20 ms. Both must time
  // out, as the program is still asleep.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(Exists(marker));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(Exists(marker));
  // The handle stays signalled once the program has ended, so a second wait returns at once.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);

  EXPECT_TRUE(CloseHandle(info.hProcess));
  // Cleared so that the error read below must come from the wait on the closed handle.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// No handle comes back, so the marker file is the only sign that the program ran, and it has to be
// polled for. The two other flags are accepted and change nothing about that.
TEST_F(ShellExecute, WithoutNoCloseProcessTheProgramRunsUnwatched) {
  const std::string marker = folder_.Join("marker");
  const std::string script = WriteScript("slow.sh", "sleep 0.1\ntouch \"" + marker + "\"\n");
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"txt", u"txtfile", u"print", Wide(script)));
  const std::u16string file = Wide(WriteDocument("a.txt"));
  SHELLEXECUTEINFOW info = PrintInfo(file, SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI);
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(info.hProcess, nullptr);
  EXPECT_TRUE(Appears(marker));
}

TEST_F(ShellExecute, FailuresGiveWindowsErrors) {
  // Each extension is set up to fail at a different step: opn has a command for open but not for
  // print, gone names a program by a path that does not exist, path names one that no search
  // finds, none has a blank command line, and cls names an empty class. Only txt would work, so
  // its rows must fail because of the call itself.
  const std::string script = RecordingScript();
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"txt", u"txtfile", u"print", Wide(script)));
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"opn", u"opnfile", u"open", Wide(script)));
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"gone", u"gonefile", u"print",
                                           u"\"/nonexistent/folder/printer\" \"%1\""));
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"path", u"pathfile", u"print",
                                           u"kq-no-such-program-anywhere \"%1\""));
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"none", u"nonefile", u"print", u"  "));
  ASSERT_TRUE(kqtest::SetClassesRootText(u".cls", u""));

  struct Case {
    std::string file;  // created unless it starts with "missing"
    ULONG mask;
    DWORD cb_size;
    const char16_t* parameters;
    const char16_t* verb;
    DWORD error;
  };
  // The correct size; one row passes a byte less to show that the size is checked exactly.
  constexpr DWORD kSize = sizeof(SHELLEXECUTEINFOW);
  constexpr ULONG kMask = SEE_MASK_NOCLOSEPROCESS;
  // The rows go from the file to its type, then to the program, then to the call's own fields. The
  // last four, a wrong size, an extra bit in the mask, parameters for a document and a missing
  // verb, are told apart from the rest by ERROR_INVALID_PARAMETER.
  const Case cases[] = {
      {"missing.txt", kMask, kSize, nullptr, u"Print", ERROR_FILE_NOT_FOUND},
      {"README", kMask, kSize, nullptr, u"Print", ERROR_NO_ASSOCIATION},
      {"a.", kMask, kSize, nullptr, u"Print", ERROR_NO_ASSOCIATION},
      {"a.xyz", kMask, kSize, nullptr, u"Print", ERROR_NO_ASSOCIATION},
      {"a.opn", kMask, kSize, nullptr, u"Print", ERROR_NO_ASSOCIATION},
      {"a.cls", kMask, kSize, nullptr, u"Print", ERROR_NO_ASSOCIATION},
      {"a.txt", kMask, kSize, nullptr, u"print\\command", ERROR_NO_ASSOCIATION},
      {"a.gone", kMask, kSize, nullptr, u"Print", ERROR_FILE_NOT_FOUND},
      {"a.path", kMask, kSize, nullptr, u"Print", ERROR_FILE_NOT_FOUND},
      {"a.none", kMask, kSize, nullptr, u"Print", ERROR_FILE_NOT_FOUND},
      {"a.txt", kMask, kSize - 1, nullptr, u"Print", ERROR_INVALID_PARAMETER},
      {"a.txt", kMask | 0x1, kSize, nullptr, u"Print", ERROR_INVALID_PARAMETER},
      {"a.txt", kMask, kSize, u"/p", u"Print", ERROR_INVALID_PARAMETER},
      {"a.txt", kMask, kSize, nullptr, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    const std::string path =
        c.file.rfind("missing", 0) == 0 ? folder_.Join(c.file) : WriteDocument(c.file);
    const std::u16string file = Wide(path);
    SHELLEXECUTEINFOW info = PrintInfo(file, c.mask);
    info.cbSize = c.cb_size;
    info.lpParameters = c.parameters;
    info.lpVerb = c.verb;
    // Any known value that is not null would do. It shows whether the call cleared the field or
    // left it alone.
    info.hProcess = &info;
    // Keeps the error of the row before from being taken for this one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ShellExecuteExW(&info)) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
    // A refused call leaves the structure alone: it may be of another size.
    EXPECT_EQ(info.hProcess, c.error == ERROR_INVALID_PARAMETER ? &info : nullptr) << c.file;
  }
}

}  // namespace
