// Undoing a printer installation that failed half-way, and removing the
// printers that use the product's driver.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "install/common/install_context.h"
#include "install/common/printer_removal.h"
#include "install/setup/install_steps.h"
#include "tests/install/install_fixture.h"
#include "tests/install/support/line_difference.h"

namespace {

// Makes one part of an installation fail, by a missing media file or a "fail." setting, and checks
// which of the driver, its files, the printers and the port are left. The last test calls the
// removal of printers directly, on an installation that succeeded. Prepare sets up the media and
// setup's folders; a later Seed alone changes settings and keeps what is installed. The helpers
// add drivers and printers straight through the spooler, so that the removal meets some that setup
// did not make.
class InstallRollback : public InstallTest {
 protected:
  static constexpr char kDriver[] = "Kovra Quillet Printer Driver";

  // Another driver over the files the product's left in the driver directory.
  static bool AddOtherDriver() {
    // The record takes writable strings, which must live until the call returns. The bare file
    // names refer to the driver directory, so the product must have been installed first.
    std::string name = "Other Driver";
    std::string driver = "tbvpr_drv.dll";
    std::string data = "tbvpr_pnt.txt";
    std::string config = "tbvpr_ui.dll";
    DRIVER_INFO_3A info{};
    info.cVersion = 3;
    info.pName = name.data();
    info.pDriverPath = driver.data();
    info.pDataFile = data.data();
    info.pConfigFile = config.data();
    return AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  }

  // The driver's files as setup copied them, or as the spooler copied them
  // into its folder "3" when the driver was added.
  bool AnyDriverFile() const {
    for (const char* folder : {"\\", "\\3\\"}) {
      for (const char* name : {"tbvpr_drv.dll", "tbvpr_ui.dll", "tbvpr_pnt.txt"}) {
        // One file in either folder is enough, for example "tbvpr_ui.dll" left in "3" after the
        // one above it went.
        if (Exists(std::string(kDriverDirectory) + folder + name)) return true;
      }
    }
    return false;
  }

  // The driver and the port must exist already. No data type is given, yet the printer is later
  // listed with RAW.
  static bool AddPrinter(const char* name, const char* driver_name = kDriver) {
    std::string printer = name;
    std::string port = "KOVRA_QUILLET:";
    std::string driver = driver_name;
    std::string processor = "WinPrint";
    PRINTER_INFO_2A info{};
    info.pPrinterName = printer.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pPrintProcessor = processor.data();
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // Only whether the printer was made matters, so its handle is closed at once; afterwards it is
    // just compared with null.
    if (added) ClosePrinter(added);
    return added != nullptr;
  }
};

TEST_F(InstallRollback, AMissingDriverFileLeavesNoDriverAndNoFiles) {
  struct Case {
    const char* missing;
    const char* tag;
  };
  // Each source has its own copy tag, and the tag shows which copy failed.
  const Case cases[] = {{"vpr_drv64.dll", "CopyFile_1"},
                        {"vpr_ui64.dll", "CopyFile_2"},
                        {"vpr_pnt.txt", "CopyFile_0"}};
  for (const Case& tried : cases) {
    Prepare({}, {tried.missing});
    for (const char* name : {"tbvpr_drv.dll", "tbvpr_ui.dll", "tbvpr_pnt.txt"}) {
      // Clears what an earlier round could have left, so that a file found below comes from this
      // round. Removing an absent file is no error.
      std::filesystem::remove(Host(std::string(kDriverDirectory) + "\\" + name));
    }
    // The machine is kept between rounds: the first put "vpr_ui64.dll" there, and the second,
    // which leaves it out, has to delete it.
    std::filesystem::remove(Host(std::string(kMedia) + "\\" + tried.missing));
    EXPECT_EQ(InstallOnPage({"wait msgbox " + std::string(tried.tag), "answer ok"}), 0);
    EXPECT_FALSE(AnyDriverFile()) << tried.missing;
    EXPECT_FALSE(DriverInstalled("Windows x64")) << tried.missing;
    // The 2 in brackets is the Windows error for a file not found.
    EXPECT_NE(ErrorText().find(std::string("Error tag = ") + tried.tag + "(2)"), std::string::npos)
        << ErrorText();
  }
}

TEST_F(InstallRollback, AFailedPrinterRemovesDriverAndFilesButKeepsThePort) {
  Prepare({"fail.AddPrinterA=always 5"});
  // Taken with the media already in place, so that the difference shows the installation's changes
  // alone.
  const std::string before = Dump();
  EXPECT_EQ(InstallOnPage({"wait msgbox AddPrinter(5)", "answer ok"}), 0);
  EXPECT_FALSE(DriverInstalled("Windows x64"));
  EXPECT_FALSE(AnyDriverFile());
  EXPECT_TRUE(Printers().empty());
  // The whole difference is compared, so any other line left behind, or lost, fails the test.
  EXPECT_EQ(kqtest::LineDifference(before, Dump()),
            (std::multiset<std::string>{"+port \"KOVRA_QUILLET:\""}));
}

// The box at the end tells the cause, AddPrinter's, not the removal's.
TEST_F(InstallRollback, ADriverInUseIsAskedForAgain) {
  // The first number counts the calls that fail and the second is their error. AddPrinterA has to
  // fail twice, once in each installation below, since the later Seed does not name it again; the
  // driver's deletion fails once and the retry succeeds.
  Prepare({"fail.AddPrinterA=2 5", "fail.DeletePrinterDriverA=1 5"});
  EXPECT_EQ(InstallOnPage({"wait msgbox Can't delete Kovra PDF Driver", "answer ok",
                           "wait msgbox Error tag = AddPrinter(5)", "answer ok"}),
            0);
  EXPECT_FALSE(DriverInstalled("Windows x64")) << "the second try deleted it";
  EXPECT_FALSE(AnyDriverFile());

  Seed({"fail.DeletePrinterDriverA=always 5"});
  // Deletion now fails every time, so only Cancel ends the asking.
  EXPECT_EQ(InstallOnPage({"wait msgbox Can't delete Kovra PDF Driver", "answer cancel",
                           "wait msgbox Error tag = AddPrinter(5)", "answer ok"}),
            0);
  EXPECT_TRUE(DriverInstalled("Windows x64")) << "cancelled: the driver stays";
  EXPECT_TRUE(Exists(std::string(kDriverDirectory) + "\\3\\tbvpr_drv.dll"))
      << "and the files it runs from";
}

TEST_F(InstallRollback, PrintersOnTheDriverGoWhateverTheirName) {
  Prepare();
  ASSERT_EQ(InstallOnPage(), 1);
  // These two share nothing with setup's printer but driver and port, so they go only if printers
  // are chosen by driver.
  ASSERT_TRUE(AddPrinter("Second"));
  ASSERT_TRUE(AddPrinter("Third"));
  // Uses the same files under another driver name, which shows that the name decides and not the
  // files.
  ASSERT_TRUE(AddOtherDriver());
  ASSERT_TRUE(AddPrinter("Other", "Other Driver"));
  ASSERT_EQ(Printers().size(), 4u);
  // Two deletions fail with 5, so the box comes twice, and OK tries again each time.
  Seed({"fail.DeletePrinter=2 5"});
  kq_install::InstallContext context(kq_setup::kSetupStepCount);
  {
    // The removal is called without InstallOnPage, so the test makes its own user and checks the
    // steps taken itself.
    kqtest::ScriptedUserDriver user(
        {"wait msgbox Can't delete Kovra Quillet Printer. ", "answer ok",
         "wait msgbox Can't delete Kovra Quillet Printer. ", "answer ok"});
    EXPECT_EQ(kq_install::DeletePrintersUsingDriver(context), 1);
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(user.taken(), 4u);
  }
  EXPECT_EQ(Printers(),
            std::vector<std::string>{"Other|KOVRA_QUILLET:|Other Driver|WinPrint|RAW|64"});
  // The text of a failed try stays in setup's state even though the removal succeeded in the end.
  EXPECT_NE(ErrorText().find("Kovra Quillet Printer can not be deleted(5)"), std::string::npos)
      << ErrorText();
}

}  // namespace
