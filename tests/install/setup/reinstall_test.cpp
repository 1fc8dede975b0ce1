// Installing over an earlier installation, and removing what setup put
// there: a reinstall that cannot finish leaves either the earlier
// installation working and removable or nothing of the product, a reinstall
// elsewhere leaves no copy behind, and uninstall takes the folders setup
// made but none that were there before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "install/common/registry_routines.h"
#include "tests/install/install_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSleepScale[] = "sleep-scale=0.01";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovra Quillet";
// What a dump names of the product, in lower case.
constexpr const char* kProductMarks[] = {"quillet",   "mervane",          "uninstall.exe",
                                         "wordaddin", "tbvpr_",           "kvx_",
                                         "kvdfcjk",   "kovra software d", "uninstall.lnk"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class Reinstall : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    fs::remove_all(root());
    Prepare({kSleepScale});
  }

  // Installs into `folder` as the wizard would, with nobody to answer.
  void InstallInto(const std::string& folder, const std::vector<std::string>& steps = {},
                   intptr_t expected = 1) {
    std::strcpy(kq_setup::TheSetupState().install_folder, folder.c_str());
    ASSERT_EQ(InstallOnPage(steps), expected) << ErrorText();
  }

  static std::string Entry() {
    char text[MAX_PATH];
    return kq_install::ReadStoredString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", text,
                                        sizeof text)
               ? text
               : "";
  }

  // The lines of the dump that name the product, but for the media folder
  // and the port, which stays by design.
  std::vector<std::string> ProductLeft() const {
    std::vector<std::string> left;
    std::istringstream lines(Dump());
    for (std::string line; std::getline(lines, line);) {
      const std::string lower = Lower(line);
      if (lower.rfind("c:\\media", 0) == 0 || lower.rfind("port ", 0) == 0) continue;
      for (const char* mark : kProductMarks) {
        if (lower.find(mark) != std::string::npos) {
          left.push_back(line);
          break;
        }
      }
    }
    return left;
  }

  // The entry's uninstaller exists, and run by the user it starts, removes
  // the product and leaves nothing of it.
  void UninstallThroughEntryLeavesNothing() {
    const std::string entry = Entry();
    ASSERT_GT(entry.size(), 2u);
    ASSERT_TRUE(Exists(entry.substr(1, entry.size() - 2))) << entry;
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    options.input =
        "wait msgbox Are you sure\nanswer yes\nwait msgbox You have successfully\n"
        "answer ok\n";
    const kqtest::ProcessResult run =
        kqtest::RunProgram(kqtest::BuiltProgram("kq-machine"),
                           {"run", "--timeout", kqtest::HangGuardSeconds(), entry}, options);
    EXPECT_NE(run.out.find("cmd.exe 0"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(ProductLeft(), std::vector<std::string>{});
  }

  // The dump without the media folder's lines.
  std::string DumpBesideTheMedia() const {
    std::istringstream lines(Dump());
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(kMedia, 0) != 0) kept += line + "\n";
    }
    return kept;
  }
};

TEST_F(Reinstall, AnUnreadableMediaFileStopsItBeforeTheEarlierInstallIsTouched) {
  struct Case {
    const char* file;
    bool unreadable;  // a folder of that name, which cannot be read; else missing
    const char* tag;
  };
  const Case cases[] = {
      {"vpr_drv64.dll", false, "CopyFile_1(2)"}, {"vpr_ui64.dll", false, "CopyFile_2(2)"},
      {"vpr_pnt.txt", false, "CopyFile_0(2)"},   {"uninstall.exe", false, "CopyFile_7(2)"},
      {"Mervane.exe", false, "CopyFile_11(2)"},  {"Mervane.exe", true, "CopyFile_11(5)"},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.tag);
    fs::remove_all(root());
    Prepare({kSleepScale});
    InstallInto(kInstallFolder);
    const std::string installed = DumpBesideTheMedia();
    const std::string media_file = Host(std::string(kMedia) + "\\" + tried.file);
    fs::remove(media_file);
    if (tried.unreadable) fs::create_directory(media_file);
    InstallInto(kInstallFolder,
                {"wait msgbox already installed", "answer yes",
                 "wait msgbox " + std::string(tried.tag), "answer ok"},
                0);
    // Nothing changed: the converter, its printer and its removal work on.
    EXPECT_EQ(DumpBesideTheMedia(), installed);
    UninstallThroughEntryLeavesNothing();
  }
}

TEST_F(Reinstall, AFailureAfterTheReplacingBeganLeavesNoEntryThatNamesNothing) {
  enum class Outcome { kInstalled, kNothingLeft, kEarlierKept };
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool printer_deleted;            // by the user before the reinstall
    std::vector<std::string> boxes;  // the user's steps after "already installed"
    Outcome outcome;
  };
  const std::vector<std::string> driver_box = {"wait msgbox AddPrinterDriver(5)", "answer ok"};
  const Case cases[] = {
      {"printer kept", {"fail.AddPrinterA=always 5"}, false, {}, Outcome::kInstalled},
      {"printer to add again",
       {"fail.AddPrinterA=always 5"},
       true,
       {"wait msgbox AddPrinter(5)", "answer ok"},
       Outcome::kNothingLeft},
      {"driver", {"fail.AddPrinterDriverA=always 5"}, false, driver_box, Outcome::kNothingLeft},
      // The user stops the removal at the printer: the earlier programs
      // and their entry stay, to be removed later.
      {"removal cancelled",
       {"fail.AddPrinterDriverA=always 5", "fail.DeletePrinter=always 5"},
       false,
       {"wait msgbox Can't delete Kovra Quillet Printer", "answer cancel", driver_box[0],
        driver_box[1]},
       Outcome::kEarlierKept},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    fs::remove_all(root());
    Prepare({kSleepScale});
    InstallInto(kInstallFolder);
    if (tried.printer_deleted) KqMachine({"printer", "delete", "Kovra Quillet Printer"});
    std::vector<std::string> settings = tried.settings;
    settings.push_back(kSleepScale);
    Seed(settings);
    std::vector<std::string> steps = {"wait msgbox already installed", "answer yes"};
    steps.insert(steps.end(), tried.boxes.begin(), tried.boxes.end());
    InstallInto(kInstallFolder, steps, tried.outcome == Outcome::kInstalled ? 1 : 0);
    if (tried.outcome == Outcome::kNothingLeft) {
      // Nothing of the product is left, and the box said so.
      EXPECT_EQ(ProductLeft(), std::vector<std::string>{});
      EXPECT_NE(ErrorText().find("has removed it"), std::string::npos) << ErrorText();
      continue;
    }
    if (tried.outcome == Outcome::kEarlierKept) {
      EXPECT_NE(ErrorText().find("was cancelled"), std::string::npos) << ErrorText();
    }
    for (const std::string& setting : tried.settings) {
      KqMachine({"settings", "unset", setting.substr(0, setting.find('='))});
    }
    UninstallThroughEntryLeavesNothing();
  }
}

TEST_F(Reinstall, IntoAnotherFolderLeavesNoEarlierCopyAndUninstallTakesBoth) {
  struct Case {
    std::string earlier;
    std::string later;
    std::string kept_after_reinstall;  // a folder that holds the later one
  };
  const Case cases[] = {
      {"D:\\Quillet", kInstallFolder, ""},
      // The earlier installation made C:\Apps, which the later one lies in.
      {"C:\\Apps\\Old\\Quillet", "C:\\Apps\\New", "C:\\Apps"},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.earlier);
    fs::remove_all(root());
    Prepare({kSleepScale});
    kq_setup::TheSetupState().word_addin = 1;
    InstallInto(tried.earlier);
    kq_setup::TheSetupState().word_addin = 0;
    ASSERT_TRUE(Exists(tried.earlier + "\\Mervane.exe"));
    InstallInto(tried.later, {"wait msgbox already installed", "answer yes"});
    EXPECT_FALSE(Exists(tried.earlier)) << "the earlier folder, emptied, goes";
    if (!tried.kept_after_reinstall.empty()) {
      EXPECT_TRUE(Exists(tried.kept_after_reinstall));
    }
    UninstallThroughEntryLeavesNothing();
    EXPECT_FALSE(Exists(tried.later));
    if (!tried.kept_after_reinstall.empty()) {
      EXPECT_FALSE(Exists(tried.kept_after_reinstall));
    }
  }
}

TEST_F(Reinstall, IntoTheSameFolderSpelledOtherwiseKeepsItsPrograms) {
  const std::string made = "C:\\Program Files\\Kovra Software";
  const std::string spellings[] = {
      "C:/Program Files/Kovra Software/Quillet",
      "C:\\PROGRA~1\\Kovra Software\\Quillet",
      "c:\\program files\\kovra software\\.\\quillet",
      "C:\\Program Files\\Kovra Software\\Quillet\\..\\Quillet",
  };
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    fs::remove_all(root());
    Prepare({kSleepScale});
    InstallInto(kInstallFolder);
    InstallInto(spelling, {"wait msgbox already installed", "answer yes"});
    // The earlier folder is the new one: its programs are the new ones.
    EXPECT_TRUE(Exists(std::string(kInstallFolder) + "\\Mervane.exe"));
    EXPECT_TRUE(Exists(std::string(kInstallFolder) + "\\uninstall.exe"));
    UninstallThroughEntryLeavesNothing();
    EXPECT_FALSE(Exists(made)) << "the folder the first install made stays setup's";
  }
}

TEST_F(Reinstall, UninstallRemovesTheFoldersSetupMadeAndKeepsTheOnesThatWereThere) {
  struct Case {
    const char* folder;
    const char* existing;  // made before setup ran, or none
    const char* made;      // the outermost folder setup made
  };
  const Case cases[] = {
      {"C:\\Apps\\Quillet Test", nullptr, "C:\\Apps"},
      {"C:\\Apps\\Quillet Test", "C:\\Apps", "C:\\Apps\\Quillet Test"},
      {"C:\\Tools\\Deep\\Quillet", "C:\\Tools", "C:\\Tools\\Deep"},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.folder);
    fs::remove_all(root());
    Prepare({kSleepScale});
    if (tried.existing) fs::create_directories(Host(tried.existing));
    InstallInto(tried.folder);
    UninstallThroughEntryLeavesNothing();
    EXPECT_FALSE(Exists(tried.made));
    if (tried.existing) {
      EXPECT_TRUE(Exists(tried.existing));
    }
  }
}

}  // namespace
