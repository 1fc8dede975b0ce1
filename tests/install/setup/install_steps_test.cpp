// The installation steps on the tests' progress page: port, driver,
// printer, files, registration, add-in and link, with what the page and
// the machine show of them.
#include "install/setup/install_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install/common/install_context.h"
#include "install/common/registry_routines.h"
#include "install/setup/printer_install.h"
#include "tests/install/install_fixture.h"
#include "tests/install/support/line_difference.h"

namespace {

using kq_install::InstallContext;

// The user's steps that wait for each box in turn and answer it with OK.
std::vector<std::string> OkToEachBox(const std::vector<std::string>& tags) {
  // Every tag gives two steps, so {"CopyFile_8(2)"} becomes "wait msgbox CopyFile_8(2)" and
  // "answer ok", and no tags give no steps.
  std::vector<std::string> steps;
  for (const std::string& tag : tags) {
    steps.push_back("wait msgbox " + tag);
    steps.push_back("answer ok");
  }
  return steps;
}

// Adds to the fixture a reader for values under HKEY_LOCAL_MACHINE and the names that several
// tests compare. Most tests run all the steps on the page; some call a single step with a context
// of their own.
class InstallSteps : public InstallTest {
 protected:
  static std::string MachineValue(const char* key, const char* name) {
    char text[MAX_PATH];
    // A value that can't be read comes back as "(missing)", so a comparison fails with a readable
    // text.
    return kq_install::ReadRegistryString(HKEY_LOCAL_MACHINE, key, name, text, sizeof text,
                                          "(missing)")
               ? text
               : "(missing)";
  }

  static constexpr char kUninstallKey[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovra Quillet";
  static constexpr char kProductKey[] = "Software\\Kovra Software\\Quillet";
  // Written in the field order of Printers(); the closing 64 is the local attribute.
  static constexpr char kPrinter[] =
      "Kovra Quillet Printer|KOVRA_QUILLET:|Kovra Quillet Printer Driver|WinPrint|RAW|64";
};

TEST_F(InstallSteps, MainPathInstallsPrinterFilesRegistrationAndLink) {
  Prepare();
  // The checks below all rest on a finished installation, so a failure stops here and shows
  // setup's own error text.
  ASSERT_EQ(InstallOnPage(), 1) << ErrorText();

  std::vector<std::string> positions;
  for (const std::string& event : Events("progress")) positions.push_back(event);
  // The whole list is compared in transcript order, so a position that is missing, repeated or out
  // of turn fails. The first seven are multiples of nine, from 18 to 81, and the last is 100.
  EXPECT_EQ(positions, (std::vector<std::string>{"1018|18", "1018|36", "1018|45", "1018|54",
                                                 "1018|63", "1018|72", "1018|81", "1018|100"}));
  // The status is emptied once, after the registration, before the success text is shown.
  EXPECT_EQ(Events("text"), (std::vector<std::string>{
                                "1020|Status: Installing Ask Toolbar",
                                "1020|Status: Adding printer port",
                                "1020|Status: Adding printer driver",
                                "1020|Status: Adding printer",
                                "1020|Status: Copying files to setup folder",
                                "1020|Status: Registering information",
                                "1020|",
                                "1020|Status: Success",
                            }));
  EXPECT_TRUE(Events("msgbox").empty());

  EXPECT_NE(KqMachine({"dump", "--spooler"}).find("KOVRA_QUILLET:"), std::string::npos);
  EXPECT_TRUE(DriverInstalled("Windows x64"));
  const std::string drivers = kDriverDirectory;
  EXPECT_EQ(ReadHostFile(Host(drivers + "\\tbvpr_drv.dll")), "vpr_drv64.dll");
  EXPECT_EQ(ReadHostFile(Host(drivers + "\\tbvpr_ui.dll")), "vpr_ui64.dll");
  EXPECT_EQ(ReadHostFile(Host(drivers + "\\tbvpr_pnt.txt")), "vpr_pnt.txt");
  EXPECT_EQ(ReadHostFile(Host(drivers + "\\3\\tbvpr_drv.dll")), "vpr_drv64.dll");
  EXPECT_EQ(Printers(), std::vector<std::string>{kPrinter});
  EXPECT_EQ(DefaultPrinter(), "Kovra Quillet Printer");

  const std::string folder = kInstallFolder;
  for (const std::string& file :
       {folder + "\\uninstall.exe", folder + "\\Mervane.exe", drivers + "\\3\\KVX_ProxyProcess.exe",
        drivers + "\\3\\kvdfcjk.bin"}) {
    EXPECT_TRUE(Exists(file)) << file;
  }
  // The data file belongs beside the driver in "3", not with the program.
  EXPECT_FALSE(Exists(folder + "\\kvdfcjk.bin"));
  EXPECT_FALSE(Exists(folder + "\\kvc_wordaddin.dll")) << "no add-in unless asked for";

  const std::string uninstaller = folder + "\\uninstall.exe";
  // The folder is stored with a closing backslash, which setup's state does not have.
  EXPECT_EQ(MachineValue(kProductKey, "SetupPath"), folder + "\\");
  EXPECT_EQ(MachineValue(kProductKey, "BtnShowWd"), "1");
  EXPECT_EQ(MachineValue(kUninstallKey, "DisplayName"), "Kovra Quillet Printer");
  // The command is quoted because the path has spaces; the icon and the path below are stored
  // without quotes.
  EXPECT_EQ(MachineValue(kUninstallKey, "UninstallString"), "\"" + uninstaller + "\"");
  EXPECT_EQ(MachineValue(kUninstallKey, "DisplayIcon"), uninstaller);
  EXPECT_EQ(MachineValue(kUninstallKey, "UninstallPath"), uninstaller);
  EXPECT_EQ(MachineValue(kUninstallKey, "Publisher"), "Kovra Corporation");
  EXPECT_EQ(MachineValue(kUninstallKey, "DisplayVersion"), "1,0,0,1202");

  // The link is a text file here, so target and description can be compared directly. Its place
  // under ProgramData is the Start menu of all users.
  EXPECT_EQ(
      ReadHostFile(Host("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"
                        "Kovra Quillet\\Uninstall.lnk")),
      "[Shell link]\r\nTarget=" + uninstaller + "\r\nDescription=Kovra Quillet Uninstall\r\n");
}

TEST_F(InstallSteps, Wow64ChoosesSourcesAndEnvironment) {
  struct Case {
    std::vector<std::string> settings;
    const char* environment;
    std::string driver_directory;
    const char* driver_source;
    const char* config_source;
  };
  // The second case also hides IsWow64Process, so setup has to manage without the function and
  // take the 32-bit sources and environment.
  const Case cases[] = {
      {{"wow64=1"},
       "Windows x64",
       "C:\\WINDOWS\\system32\\spool\\drivers\\x64",
       "vpr_drv64.dll",
       "vpr_ui64.dll"},
      {{"wow64=0", "hidden-modules=kernel32.dll!IsWow64Process"},
       "Windows NT x86",
       "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86",
       "vpr_drv.dll",
       "vpr_ui.dll"},
  };
  for (const Case& tried : cases) {
    Prepare(tried.settings);
    ASSERT_EQ(InstallOnPage(), 1) << ErrorText();
    EXPECT_TRUE(DriverInstalled(tried.environment)) << tried.environment;
    // Both cases install under the same names, so only the content tells which source was taken.
    EXPECT_EQ(ReadHostFile(Host(tried.driver_directory + "\\tbvpr_drv.dll")), tried.driver_source);
    EXPECT_EQ(ReadHostFile(Host(tried.driver_directory + "\\tbvpr_ui.dll")), tried.config_source);
    EXPECT_TRUE(Exists(tried.driver_directory + "\\3\\KVX_ProxyProcess.exe"));
  }
}

TEST_F(InstallSteps, PortStepAnswersByTheMonitor) {
  struct Case {
    std::vector<std::string> settings;
    int result;
    std::string text;
  };
  // The order matters, as the cases share one machine. The port from the first case is there in
  // the second, the one failing call is used up in the third, and the last turns the administrator
  // setting back on, since Seed keeps what the case before it set. A hidden XcvDataW gives a tag
  // of its own, other than that of a call that fails.
  const Case cases[] = {
      {{}, 1, ""},
      {{}, 1, ""},  // the port exists by now
      {{"fail.XcvDataW=1 5"}, 0, "Error tag = XcvData_2(5):Access is denied.\r\n"},
      {{"administrator=0"},
       0,
       "Error happened to Kovra Quillet, installation might not be complete.\nMake sure you "
       "have the administrative privilege."},
      {{"administrator=1", "hidden-modules=winspool.drv!XcvDataW"}, 0, "Error tag = KV_XcvData_2("},
  };
  Prepare();
  for (const Case& tried : cases) {
    Seed(tried.settings);
    // The state outlives a case, so an old error text could otherwise pass for this one's.
    kq_setup::TheSetupState().error_text[0] = '\0';
    // A new context for each case, so that the state checked below comes from this call alone.
    InstallContext context(kq_setup::kSetupStepCount);
    EXPECT_EQ(kq_setup::AddPrinterPort(context), tried.result) << tried.text;
    // The state moves to 1 only when the step succeeds; after a failure it is still 0.
    EXPECT_EQ(context.progress_state, tried.result) << "port added: state 1";
    EXPECT_NE(ErrorText().find(tried.text), std::string::npos) << ErrorText();
  }
  // The failed cases did not take away the port that the first one added.
  EXPECT_NE(KqMachine({"dump", "--spooler"}).find("KOVRA_QUILLET:"), std::string::npos);
}

TEST_F(InstallSteps, AlreadyInstalledAsksFirst) {
  Prepare();
  ASSERT_EQ(InstallOnPage(), 1);
  const std::string installed = Dump();
  // Declining counts as success: the result is 1, the same as for a finished installation.
  EXPECT_EQ(InstallOnPage({"wait msgbox already installed", "answer no"}), 1);
  EXPECT_EQ(Dump(), installed) << "declined: nothing changes";

  // Yes, then a failing port: the earlier registration stays.
  std::strcpy(kq_setup::TheSetupState().install_folder, "C:\\Elsewhere");
  // The folder was changed just before, so a registration written by this run would show
  // "C:\Elsewhere".
  Seed({"fail.XcvDataW=1 5"});
  EXPECT_EQ(InstallOnPage({"wait msgbox already installed", "answer yes", "wait msgbox XcvData_2",
                           "answer ok"}),
            0);
  EXPECT_EQ(MachineValue(kProductKey, "SetupPath"), std::string(kInstallFolder) + "\\");
}

TEST_F(InstallSteps, AnExistingPrinterIsKeptAndMadeDefault) {
  Prepare();
  ASSERT_EQ(InstallOnPage(), 1);
  ASSERT_TRUE(SetDefaultPrinterA(""));
  InstallContext context(kq_setup::kSetupStepCount);
  // Called directly, with the printer already there: the step succeeds and its state is the same
  // as if it had added the printer.
  EXPECT_EQ(kq_setup::AddVirtualPrinter(context), 1);
  EXPECT_EQ(context.progress_state, kq_install::kPrinterAdded);
  EXPECT_EQ(InstallOnPage({"wait msgbox already installed", "answer yes"}), 1);
  // One entry, so the second installation did not add the printer twice.
  EXPECT_EQ(Printers(), std::vector<std::string>{kPrinter});
  EXPECT_EQ(DefaultPrinter(), "Kovra Quillet Printer");
}

TEST_F(InstallSteps, AFailedDataCopyIsShownAndTheProgramsAreStillInstalled) {
  struct Case {
    std::vector<std::string> missing;  // from the media folder
    std::vector<std::string> tags;     // of the boxes shown, in order
  };
  // With both files missing, both boxes come, in the order of the copies: the first failure does
  // not stop the second copy.
  const Case cases[] = {
      {{"KVX_ProxyProcess64.exe"}, {"CopyFile_8(2)"}},
      {{"kvdfcjk.bin"}, {"CopyFile_9(2)"}},
      {{"KVX_ProxyProcess64.exe", "kvdfcjk.bin"}, {"CopyFile_8(2)", "CopyFile_9(2)"}},
  };
  const std::string drivers = kDriverDirectory;
  const std::string folder = kInstallFolder;
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.tags.back());
    // Prepare does not take away files that an earlier case put there, and a product still
    // installed would bring up the question about it. Each case therefore starts from an empty
    // root.
    std::filesystem::remove_all(root());
    Prepare({}, tried.missing);
    // The result is 1 in spite of the boxes: a failed data copy is reported but does not undo the
    // installation.
    EXPECT_EQ(InstallOnPage(OkToEachBox(tried.tags)), 1) << ErrorText();
    const std::vector<std::string> boxes = Events("msgbox");
    // Stops the test if the counts differ, as the loop below uses one index for both lists.
    ASSERT_EQ(boxes.size(), tried.tags.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NE(boxes[i].find("Error tag = " + tried.tags[i] + ":"), std::string::npos) << boxes[i];
    }
    EXPECT_TRUE(Exists(folder + "\\uninstall.exe"));
    EXPECT_TRUE(Exists(folder + "\\Mervane.exe"));
    // Source name and installed name: the 64-bit proxy loses its "64" when it is copied.
    for (const auto& [source, installed] :
         {std::pair<std::string, std::string>{"KVX_ProxyProcess64.exe", "KVX_ProxyProcess.exe"},
          {"kvdfcjk.bin", "kvdfcjk.bin"}}) {
      const bool left_out = std::count(tried.missing.begin(), tried.missing.end(), source) > 0;
      // The two must differ: a file left out of the media must be absent, and one that was there
      // must be installed. With only "kvdfcjk.bin" missing, the proxy gives true and false, the
      // data file false and true.
      EXPECT_NE(Exists(drivers + "\\3\\" + installed), left_out) << installed;
    }
    EXPECT_TRUE(DriverInstalled("Windows x64"));
    EXPECT_EQ(MachineValue(kProductKey, "SetupPath"), folder + "\\");
    EXPECT_EQ(MachineValue(kUninstallKey, "UninstallString"), "\"" + folder + "\\uninstall.exe\"");
    // The bar still ends at 100 when a data copy failed.
    EXPECT_EQ(Events("progress").back(), "1018|100");
  }
}

TEST_F(InstallSteps, WithoutItsProgramsNothingStaysInstalled) {
  struct Case {
    std::vector<std::string> missing;  // from the media folder
    const char* blocked;  // a file where the install folder's parent should be
    const char* tag;
    std::vector<std::string> shown_first;  // the boxes of data copies that failed before
  };
  // A missing program ends the installation, and so does an install folder that can't be made. In
  // the third case a file takes the place of the folder's parent, so creating the folder fails.
  const Case cases[] = {
      {{"uninstall.exe"}, nullptr, "CopyFile_7(2)", {}},
      {{"Mervane.exe"}, nullptr, "CopyFile_11(2)", {}},
      {{}, "C:\\Program Files\\Kovra Software", "CreateDir3(", {}},
      // The data's box is shown and the copies go on, up to the program.
      {{"kvdfcjk.bin", "Mervane.exe"}, nullptr, "CopyFile_11(2)", {"CopyFile_9(2)"}},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.tag);
    std::filesystem::remove_all(root());
    Prepare({}, tried.missing);
    // Setup makes its own printer the default, so another default is needed to see whether it is
    // given back. It is added after Prepare because the root was emptied before.
    KqMachine({"printer", "add", "Office Laser", "--driver", "Laser Driver"});
    KqMachine({"printer", "default", "Office Laser"});
    // Written before the dump is taken, so that the blocking file is not counted among the
    // changes.
    if (tried.blocked) WriteHostFile(Host(tried.blocked), "");
    const std::string before = Dump();
    // The boxes in the order they come. The last case waits for CopyFile_9(2), then
    // CopyFile_11(2), which makes four steps.
    std::vector<std::string> boxes = tried.shown_first;
    boxes.push_back(tried.tag);
    EXPECT_EQ(InstallOnPage(OkToEachBox(boxes)), 0);
    // The error text is that of the program's failure, even when a data copy failed before it.
    EXPECT_NE(ErrorText().find(std::string("Error tag = ") + tried.tag), std::string::npos)
        << ErrorText();
    // Only the port stays, as after any failed printer step: the folders
    // made for the files go with them.
    EXPECT_EQ(kqtest::LineDifference(before, Dump()),
              std::multiset<std::string>{"+port \"KOVRA_QUILLET:\""});
    // Undoing the installation also gives the default back to the printer that had it.
    EXPECT_EQ(DefaultPrinter(), "Office Laser");
  }
}

TEST_F(InstallSteps, EveryCopyIsLeftWritableAndReadOnlyCopiesAreReplaced) {
  const std::string drivers = kDriverDirectory;
  const std::string folder = kInstallFolder;
  // The three driver files as setup copied them and again as the spooler did, then the proxy and
  // its data, the programs and the add-in. The add-in is there only because the flag is set below.
  const std::vector<std::string> installed = {
      drivers + "\\tbvpr_drv.dll",         drivers + "\\tbvpr_ui.dll",
      drivers + "\\tbvpr_pnt.txt",         drivers + "\\3\\tbvpr_drv.dll",
      drivers + "\\3\\tbvpr_ui.dll",       drivers + "\\3\\tbvpr_pnt.txt",
      drivers + "\\3\\KVX_ProxyProcess.exe", drivers + "\\3\\kvdfcjk.bin",
      folder + "\\uninstall.exe",          folder + "\\Mervane.exe",
      folder + "\\kvc_wordaddin.dll"};
  const auto read_only = [](const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would look read-only, so it is ruled out
    // first. A missing file then counts as writable, which is why Exists is checked as well at the
    // end.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  };
  struct Case {
    const char* name;
    bool read_only_media;
    bool read_only_copies;  // as setup used to leave them
  };
  const Case cases[] = {{"media from a CD", true, false},
                        {"copies left read-only", false, true},
                        {"both", true, true}};
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    std::filesystem::remove_all(root());
    Prepare();
    // Set before either installation of the round, so that the add-in is among the copies from the
    // first one on.
    kq_setup::TheSetupState().word_addin = 1;
    std::vector<std::string> steps;
    // Read-only copies need an installation to come from, so one runs first, with the media still
    // writable. The second then has to replace them, and asks about the installed product before
    // it does.
    if (tried.read_only_copies) {
      ASSERT_EQ(InstallOnPage(), 1) << ErrorText();
      for (const std::string& path : installed) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
      }
      steps = {"wait msgbox already installed", "answer yes"};
    }
    if (tried.read_only_media) {
      for (const auto& entry : std::filesystem::directory_iterator(Host(kMedia))) {
        // Taking all the write permissions from the host file is what makes it read-only on the
        // seeded machine.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_write |
                                                       std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
      }
      // Confirms that the change is seen as the read-only attribute; otherwise the case would
      // prove nothing.
      ASSERT_TRUE(read_only(std::string(kMedia) + "\\Mervane.exe"));
    }
    EXPECT_EQ(InstallOnPage(steps), 1) << ErrorText();
    // Each box takes two steps, so this allows the one question when installing again and no box
    // at all on a new machine. A copy that failed would add one.
    EXPECT_EQ(Events("msgbox").size(), steps.size() / 2) << ErrorText();
    for (const std::string& path : installed) {
      EXPECT_TRUE(Exists(path)) << path;
      EXPECT_FALSE(read_only(path)) << path;
    }
  }
}

TEST_F(InstallSteps, LinkFollowsTheAllUsersFlag) {
  struct Case {
    int all_users;
    int start_menu;
    std::string link;
    std::string no_link;
  };
  const std::string common = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
  const std::string own =
      "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
  const std::string name = "\\Kovra Quillet\\Uninstall.lnk";
  // The common folder for all users, the user's own folder otherwise, and no link when the Start
  // menu flag is off, even with the first flag on.
  const Case cases[] = {
      {1, 1, common + name, own + name},
      {0, 1, own + name, common + name},
      {1, 0, "", common + name},
  };
  for (const Case& tried : cases) {
    Prepare();
    // Both flags are set in every round, since setup's state keeps them from the round before.
    kq_setup::TheSetupState().all_users = tried.all_users;
    kq_setup::TheSetupState().start_menu = tried.start_menu;
    // The loop does not clear the machine, so a link from an earlier case is taken as the sign
    // that the product is installed and the question will come. Steps for a box that never comes
    // would fail in InstallOnPage, so they are given only then.
    ASSERT_EQ(InstallOnPage(Exists(common + name) || Exists(own + name)
                                ? std::vector<std::string>{"wait msgbox already", "answer yes"}
                                : std::vector<std::string>{}),
              1);
    if (!tried.link.empty()) {
      EXPECT_TRUE(Exists(tried.link)) << tried.link;
    }
    // Also covers what an earlier case made: the second case expects the common link of the first
    // to be gone.
    EXPECT_FALSE(Exists(tried.no_link)) << tried.no_link;
  }
}

TEST_F(InstallSteps, AddinIsRegisteredOnlyWhenAsked) {
  Prepare();
  // The flag is off in the state that SetUp leaves, and the main test shows that no add-in is
  // installed then.
  kq_setup::TheSetupState().word_addin = 1;
  EXPECT_EQ(InstallOnPage(), 1) << ErrorText();
  const std::string addin = std::string(kInstallFolder) + "\\kvc_wordaddin.dll";
  // The marker is written by the add-in's own export, so it proves that the export was called and
  // not just that the file was copied.
  EXPECT_TRUE(Exists(addin + ".registered"));

  // A build whose export fails: the decided text.
  std::filesystem::copy_file(kqtest::BuiltProgram("kq-registration-exports-failing.so"),
                             Host(std::string(kMedia) + "\\kvc_wordaddin.dll"),
                             std::filesystem::copy_options::overwrite_existing);
  // The marker of the first installation has to go, or the check after the next one could not tell
  // which run made it.
  std::filesystem::remove(Host(addin + ".registered"));
  // A failed registration makes the whole result 0, unlike a failed data copy.
  EXPECT_EQ(InstallOnPage({"wait msgbox already", "answer yes", "wait msgbox DllRegisterServer",
                           "answer ok"}),
            0);
  EXPECT_FALSE(Exists(addin + ".registered"));

  // A copy that keeps failing asks until the user cancels: a folder of the
  // add-in's name stands in for a file Word holds open.
  std::filesystem::remove(Host(addin));
  // A file can't be copied over a folder, so each try fails in the same way.
  std::filesystem::create_directory(Host(addin));
  // OK tries the copy again and brings the same box back; Cancel gives up, and the box with the
  // RegServ2 tag then ends the installation with 0.
  EXPECT_EQ(InstallOnPage({"wait msgbox already", "answer yes", "wait msgbox Microsoft Word",
                           "answer ok", "wait msgbox Microsoft Word", "answer cancel",
                           "wait msgbox RegServ2", "answer ok"}),
            0);
}

TEST_F(InstallSteps, ProgramRunsTheStepsWithItsOptions) {
  Prepare();
  const std::string program = Host("C:\\run-install-steps.exe");
  // The program is copied onto the seeded machine because kq-machine starts it by its path there.
  std::filesystem::copy_file(kqtest::BuiltProgram("run-install-steps"), program);
  const std::string script = Host("C:\\no-steps.txt");
  // An empty script means a user who does nothing, so the run has to finish without a box to
  // answer.
  WriteHostFile(script, "");
  // The steps run in another process, which does not see this test's setup state, so the folders
  // and options go on its command line. The install folder is quoted for its spaces.
  const kqtest::ProcessResult run =
      kqtest::RunKqMachine(root(), {"run", "--script", script,
                                    "C:\\run-install-steps.exe C:\\Media \"" +
                                        std::string(kInstallFolder) + "\" --addin --current-user"});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  // Only the first line is compared, as more output may follow it.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "RunInstallSteps 1");
  // The marker shows that --addin took effect; the link in the user's own Start menu below does
  // the same for --current-user.
  EXPECT_TRUE(Exists(std::string(kInstallFolder) + "\\kvc_wordaddin.dll.registered"));
  EXPECT_TRUE(
      Exists("C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\"
             "Programs\\Kovra Quillet\\Uninstall.lnk"));
  // The transcript is read as text because Events starts from the last InstallOnPage, which this
  // test never calls.
  EXPECT_NE(KqMachine({"transcript"}).find("progress \"1018\" \"100\""), std::string::npos)
      << "the steps ran on the program's page";
}

}  // namespace
