// A seeded machine for the installation tests, with the media folder at
// C:\Media, setup's state fresh, and the tests' progress page to run the
// steps on.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "install/setup/setup_state.h"
#include "platform/files/file_system.h"
#include "platform/machine/transcript.h"
#include "platform/spooler/spooler_admin.h"
#include "tests/install/support/install_page.h"
#include "tests/support/process_runner.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/seeded_machine.h"

// Puts a copy of the media on a seeded machine, runs the installation steps in the test's own
// process while a scripted user answers the boxes, and reads back what they left. A test calls
// Prepare first, since the steps take their folders from setup's process-wide state, then
// InstallOnPage, then the readers. Events reads the transcript from the last InstallOnPage on,
// while the dump, the printer lists and Exists show the machine as it is now. Flags and error text
// in setup's state last until a test or SetUp changes them.
class InstallTest : public SeededMachineTest {
 protected:
  static constexpr char kMedia[] = "C:\\Media";
  static constexpr char kInstallFolder[] = "C:\\Program Files\\Kovra Software\\Quillet";
  static constexpr char kDriverDirectory[] = "C:\\WINDOWS\\system32\\spool\\drivers\\x64";

  void SetUp() override {
    SeededMachineTest::SetUp();
    // The state belongs to the process, so without this a test would start with the flags and
    // error text of the one before.
    kq_setup::ResetSetupState();
  }

  // Seeds the machine again with `settings`, then the media folder but for
  // the names in `left_out`.
  void Prepare(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& left_out = {}) {
    Seed(settings);
    // One command carries the whole folder: "put", the target folder, then the host path of each
    // file to copy.
    std::vector<std::string> put = {"put", kMedia};
    for (const auto& entry : std::filesystem::directory_iterator(MediaFolder())) {
      const std::string name = entry.path().filename().string();
      bool skipped = false;
      // Whole names are compared, case included. Leaving a name out only stops the copy: a file
      // that an earlier Prepare put on the same machine stays until the test removes it.
      for (const std::string& left : left_out) skipped = skipped || left == name;
      if (!skipped) put.push_back(entry.path().string());
    }
    const kqtest::ProcessResult result = kqtest::RunKqMachine(root(), put);
    // A failure here leaves Prepare only; the calling test goes on, with the two folders below not
    // set.
    ASSERT_TRUE(result.ExitedWith(0)) << result.err;
    kq_setup::SetupState& state = kq_setup::TheSetupState();
    std::strcpy(state.source_folder, kMedia);
    std::strcpy(state.install_folder, kInstallFolder);
  }

  // A path on the host, found from the test binary's directory; kMedia is where the copy lies on
  // the seeded machine.
  static std::string MediaFolder() { return kqtest::BinaryDirectory() + "/../media"; }

  // Runs the steps on the page while the user takes `steps`; the page's
  // result.
  intptr_t InstallOnPage(const std::vector<std::string>& steps = {}) {
    // Taken before the page is shown, so that Events leaves out earlier runs on the same machine.
    first_event_ = kq::LastTranscriptSequence();
    // The user must be there before the page, which returns only with its result and may need
    // boxes answered until then.
    kqtest::ScriptedUserDriver user(steps);
    const intptr_t result = kqtest::ShowInstallPage();
    EXPECT_EQ(user.failure(), "");
    // A box that was expected but never came leaves its steps untaken: one wait and one answer
    // must count as 2.
    EXPECT_EQ(user.taken(), steps.size());
    return result;
  }

  // The events since the last InstallOnPage, as "EVENT FIELD|FIELD...".
  std::vector<std::string> Events(const std::string& kind) const {
    std::vector<std::string> found;
    for (const kq::TranscriptEvent& event : kq::ReadTranscript(first_event_)) {
      if (event.event != kind) continue;
      std::string line;
      // Fields 1018 and 18 become "1018|18"; an empty last field keeps its bar, as in "1020|".
      for (const std::string& field : event.fields) line += (line.empty() ? "" : "|") + field;
      found.push_back(line);
    }
    return found;
  }

  // Taken before and after a run and compared by lines, this shows all that the run changed in
  // what the dump lists.
  std::string Dump() const {
    const kqtest::ProcessResult dump = kqtest::RunKqMachine(root(), {"dump"});
    EXPECT_TRUE(dump.ExitedWith(0)) << dump.err;
    return dump.out;
  }

  // Gives the output alone; the exit status is not looked at, so a test that depends on the
  // command checks its effect.
  std::string KqMachine(const std::vector<std::string>& arguments) const {
    return kqtest::RunKqMachine(root(), arguments).out;
  }

  // The local printers as "NAME|PORT|DRIVER|PROCESSOR|DATA TYPE|ATTRIBUTES".
  static std::vector<std::string> Printers() {
    DWORD needed = 0;
    DWORD count = 0;
    // The first call has no buffer and only reports the bytes needed; zero bytes means there are
    // no printers to list.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    std::vector<std::string> printers;
    if (needed == 0 ||
        !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
      return printers;
    }
    // The names in these records point into the buffer, so they are copied into strings before it
    // goes.
    const auto* listed = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD index = 0; index < count; ++index) {
      const PRINTER_INFO_2A& printer = listed[index];
      // 0x40 is PRINTER_ATTRIBUTE_LOCAL, so the last field is "64" for a local printer and "0"
      // otherwise.
      printers.push_back(std::string(printer.pPrinterName) + "|" + printer.pPortName + "|" +
                         printer.pDriverName + "|" + printer.pPrintProcessor + "|" +
                         printer.pDatatype + "|" + std::to_string(printer.Attributes & 0x40));
    }
    return printers;
  }

  static std::string DefaultPrinter() {
    char name[MAX_PATH] = {};
    DWORD size = sizeof name;
    // A failed call, as when there is no default printer, gives an empty name.
    return GetDefaultPrinterA(name, &size) ? name : "";
  }

  // Whether the product's driver is installed for `environment`.
  static bool DriverInstalled(const char* environment) {
    // The spooler call takes a writable string, so the constant name is copied; "Windows NT x86"
    // needs 15 of the 32 bytes.
    char copy[32];
    std::strcpy(copy, environment);
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrinterDriversA(nullptr, copy, 3, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 ||
        !EnumPrinterDriversA(nullptr, copy, 3, buffer.data(), needed, &needed, &count)) {
      return false;
    }
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
    for (DWORD index = 0; index < count; ++index) {
      if (std::string(drivers[index].pName) == "Kovra Quillet Printer Driver") return true;
    }
    return false;
  }

  static std::string ErrorText() { return kq_setup::TheSetupState().error_text; }

  bool Exists(const std::string& windows_path) const {
    return std::filesystem::exists(Host(windows_path));
  }

 private:
  uint64_t first_event_ = 0;
};
