// Mervane run as a process, answered on its standard input as a user would,
// and seen through kq-machine afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_machine.h"
#include "tests/support/mutex_holder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Both titles are looked for in standard error, where Mervane shows its dialogs, so finding one
// tells how far a run got.
constexpr char kOpenTitle[] = "Select a file to print";
constexpr char kSaveTitle[] = "Print to PDF Document - Kovra Quillet Printer";
constexpr char kProductKeyText[] = "Software\\Kovra Software\\Quillet";

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// `prefix`, then ASCII or three-byte characters, then `ending`: `bytes`
// bytes in all.
std::string NameOfBytes(const std::string& prefix, size_t bytes, bool multibyte,
                        const std::string& ending) {
  // The three-byte character rarely fills the room exactly, so up to two "n" make up the rest.
  // With a 20-byte prefix, a 4-byte ending and 259 bytes wanted, 235 remain: 78 characters take
  // 234 and one "n" the last. A prefix and ending already longer than `bytes` are not cut, which
  // is why the caller checks the size.
  const std::string unit = multibyte ? "\xe6\x96\x87" : "n";
  std::string name = prefix;
  while (name.size() + unit.size() + ending.size() <= bytes) name += unit;
  while (name.size() + ending.size() < bytes) name += 'n';
  return name + ending;
}

// Each test gets its own machine and a folder with a source file; runs are judged by exit status,
// standard error and what kq-machine then reads back.
class ConverterRun : public apptest::AppMachineTest {
 protected:
  void SetUp() override {
    AppMachineTest::SetUp();
    source_ = folder_.Join("report.doc");
    std::ofstream(source_) << "not really a document";
  }

  // The value as `reg get` prints it; empty when there is none.
  std::string Value(const char* hive, const char* name) {
    // Every exit status but 0 becomes an empty string, so a missing value differs from one that
    // exists but holds no text, which prints as "REG_SZ " and a newline.
    const kqtest::ProcessResult result =
        kqtest::RunKqMachine(root(), {"reg", "get", hive, kProductKeyText, name});
    return result.ExitedWith(0) ? result.out : "";
  }

  void InstallPrinters() {
    Machine({"printer", "add", "Office Laser", "--driver", "Laser Driver"});
    Machine(
        {"printer", "add", "Kovra Quillet Printer", "--driver", "Kovra Quillet Printer Driver"});
    // The default is deliberately not the Quillet printer, so a run that changes the default and
    // fails to restore it is noticed.
    Machine({"printer", "default", "Office Laser"});
  }

  // Each line of `answers` replies to one question in turn; an empty line or the end of the input
  // cancels.
  static kqtest::ProcessResult RunMervane(const std::string& answers) {
    kqtest::ProcessOptions options;
    options.input = answers;
    return kqtest::RunProgram(kqtest::BuiltProgram("Mervane"), {}, options);
  }

  // A conversion ran and put everything back.
  void ExpectCleanedUpAfterAConversion() {
    // Zero rather than an empty result shows that the value was written and then reset; on a fresh
    // machine that was never converted on, Value gives "".
    EXPECT_EQ(Value("HKCU", "Batch"), "REG_DWORD 0\n");
    EXPECT_EQ(Value("HKLM", "Batch"), "REG_DWORD 0\n");
    EXPECT_EQ(Value("HKCU", "FontEmbed"), "REG_DWORD 2\n");
    // The strings are left behind emptied, not deleted.
    EXPECT_EQ(Value("HKCU", "DestName"), "REG_SZ \n");
    EXPECT_EQ(Value("HKCU", "Folder"), "REG_SZ \n");
    EXPECT_EQ(Machine({"printer", "default"}), "Office Laser\n");
  }

  kqtest::TempDir folder_;
  std::string source_;
};

TEST_F(ConverterRun, DocumentIsHandedOverAndEverythingPutBack) {
  InstallPrinters();
  // An exit status keeps only the low eight bits, so -31 arrives as 256 - 31 = 225.
  const kqtest::ProcessResult run = RunMervane(source_ + "\n" + folder_.Join("out") + "\n");
  // No word processor exists here: the Word route's creation code, -31.
  EXPECT_TRUE(run.ExitedWith(225)) << run.exit_status << run.err;
  EXPECT_NE(run.err.find(kOpenTitle), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(kSaveTitle), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("report"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  ExpectCleanedUpAfterAConversion();
}

TEST_F(ConverterRun, SecondInstanceOnlyShowsTheMessage) {
  kqtest::MutexHolder toolbar("KVCTOOLBAR");
  // Mervane may start only once the mutex is really held; otherwise it could run as the first
  // instance.
  ASSERT_EQ(toolbar.AwaitOwnership(), "acquired");
  // Answers are supplied although no dialog should read them, so a run that wrongly went on would
  // show the open title and fail below.
  const kqtest::ProcessResult run = RunMervane(source_ + "\nout\n");
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  EXPECT_NE(run.err.find("Kovra Quillet\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("A print task is in process. If you want to create a new print task, "
                         "\nplease end the current task first and then click the Create PDF "
                         "button."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find(kOpenTitle), std::string::npos) << run.err;
  // No setting was written, so the run ended before any conversion work.
  EXPECT_EQ(Value("HKCU", "FontEmbed"), "");
}

TEST_F(ConverterRun, CancelInEitherDialogWritesNothing) {
  InstallPrinters();
  const struct {
    const char* name;
    std::string answers;
    bool save_dialog_shown;
  } cases[] = {
      {"open dialog, empty answer", "\n", false},
      {"open dialog, end of input", "", false},
      {"save dialog, empty answer", source_ + "\n\n", true},
      {"save dialog, end of input", source_ + "\n", true},
  };
  // The cases share one machine without a reset, which works because each must leave the registry
  // and the default printer untouched; a value left by one case would also fail the later ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kqtest::ProcessResult run = RunMervane(c.answers);
    EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
    // The save dialog appears only once the open dialog has been given an existing file.
    EXPECT_EQ(run.err.find(kSaveTitle) != std::string::npos, c.save_dialog_shown) << run.err;
    EXPECT_EQ(Value("HKCU", "FontEmbed"), "");
    EXPECT_EQ(Value("HKCU", "Batch"), "");
    EXPECT_EQ(Value("HKLM", "Batch"), "");
    EXPECT_EQ(Machine({"printer", "default"}), "Office Laser\n");
  }
}

TEST_F(ConverterRun, MissingSourceIsAskedForAgain) {
  const kqtest::ProcessResult run =
      RunMervane(folder_.Join("missing.doc") + "\n" + source_ + "\n\n");
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  const size_t not_found = run.err.find("File not found.");
  // The position is the starting point of the searches below, so the test stops here without it.
  ASSERT_NE(not_found, std::string::npos) << run.err;
  // Searching from the message onwards proves the order: the open title must come again after it,
  // and the save title after it too. The last empty answer cancels the save dialog, hence exit
  // status 0.
  EXPECT_NE(run.err.find(kOpenTitle, not_found), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(kSaveTitle, not_found), std::string::npos) << run.err;
}

// Source and destination names of 259 bytes are converted; of 260 bytes or
// more, counted in bytes, they fit no conversion and the same question comes
// again, which an empty answer then cancels.
TEST_F(ConverterRun, NamesTooLongForTheConversionAreAskedForAgain) {
  InstallPrinters();
  for (const bool open : {true, false}) {
    for (const bool multibyte : {false, true}) {
      for (const size_t bytes : {259u, 260u, 300u}) {
        SCOPED_TRACE(testing::Message() << (open ? "open " : "save ") << bytes
                                        << (multibyte ? " bytes, multi-byte" : " bytes"));
        const std::string name =
            NameOfBytes(folder_.path() + "/", bytes, multibyte, open ? ".doc" : ".pdf");
        ASSERT_EQ(name.size(), bytes);
        // The limit is on bytes, so a multi-byte name of 259 bytes passes although it has far
        // fewer characters.
        const bool fits = bytes < 260;
        // Only a source name that fits needs a file behind it; a longer one must be refused for
        // its length.
        if (open && fits) std::ofstream(name) << "not really a document";
        // A name that fits leads on to a conversion: the open case still needs a destination, the
        // save case nothing more. A name that is too long is followed by an empty line, which
        // cancels the repeated question.
        const std::string answers = open ? name + "\n" + (fits ? folder_.Join("out") : "") + "\n"
                                         : source_ + "\n" + name + "\n" + (fits ? "" : "\n");
        const kqtest::ProcessResult run = RunMervane(answers);
        // A conversion reaches the Word route, which ends with -31 here.
        EXPECT_TRUE(run.ExitedWith(fits ? 225 : 0)) << run.exit_status << run.err;
        EXPECT_EQ(CountOf(run.err, "The file name is too long."), fits ? 0u : 1u) << run.err;
        // The dialog under test is shown once when the name is accepted and twice when it is
        // refused and asked for again.
        EXPECT_EQ(CountOf(run.err, open ? kOpenTitle : kSaveTitle), fits ? 1u : 2u) << run.err;
        if (open && fits) std::remove(name.c_str());
      }
    }
  }
}

TEST_F(ConverterRun, WaitsWhileAnotherProcessHoldsTheConversionMutex) {
  InstallPrinters();
  kqtest::MutexHolder conversion("KVBC_SC_MUTEX");
  ASSERT_EQ(conversion.AwaitOwnership(), "acquired");

  // Atomic because this thread reads it while the other may set it; `run` needs no such care,
  // being read only after the join.
  std::atomic<bool> ended{false};
  kqtest::ProcessResult run;
  std::thread mervane([&] {
    run = RunMervane(source_ + "\n" + folder_.Join("out") + "\n");
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A non-fatal check on purpose: leaving the test here would destroy a thread not yet joined,
  // which terminates the whole program.
  EXPECT_FALSE(ended);

  // The release must come before the join, since Mervane waits for this mutex and the join waits
  // for Mervane.
  EXPECT_TRUE(conversion.Release());
  mervane.join();
  EXPECT_TRUE(run.ExitedWith(225)) << run.exit_status << run.err;
  // Having waited must not change the outcome: the same status and clean-up as in an undisturbed
  // run.
  ExpectCleanedUpAfterAConversion();
}

}  // namespace
