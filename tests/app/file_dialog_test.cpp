// The open and save dialogs, the names they give the converter and the
// destination's forced extension.
#include "platform/mfc/file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "app/convert_one_file.h"
#include "app/registry_values.h"
#include "app/save_dialog.h"
#include "platform/mfc/splitpath.h"
#include "platform/user/dialogs.h"
#include "tests/app/app_machine.h"
#include "tests/app/registry_reading.h"
#include "tests/app/route_fakes.h"
#include "tests/app/standard_input.h"
#include "tests/support/temp_dir.h"

namespace {

// Feeds typed lines to the open and save dialogs through standard input, then checks the return
// value, the path left in the caller's buffer and the text printed on standard error. Each test
// runs inside a temporary folder, entered in SetUp and left in TearDown, so a relative answer is
// expected under folder(). The input has to be in place before a dialog is called, since the
// dialog reads it at once. Two tests need no dialog: one splits paths, the other follows a typed
// destination through WithPdfExtension and ConvertOneFile to the faked routes.
class FileDialog : public apptest::AppMachineTest {
 protected:
  // Every test runs in a folder of its own, where relative answers land.
  void SetUp() override {
    AppMachineTest::SetUp();
    char saved[PATH_MAX];
    // The working directory belongs to the whole process, so it is remembered here for later tests
    // to find unchanged.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_folder_ = saved;
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  void TearDown() override {
    // Members are destroyed after TearDown, so the process has left folder_ before its destructor
    // runs.
    EXPECT_EQ(chdir(saved_folder_.c_str()), 0);
    AppMachineTest::TearDown();
  }

  const std::string& folder() const { return folder_.path(); }

 private:
  kqtest::TempDir folder_;
  std::string saved_folder_;
};

// A save dialog as the converter shows it, over a buffer of `size` bytes
// holding `initial_name`.
struct SaveDialog {
  // initial_name has to be shorter than size: a longer one would make the string grow beyond the
  // nMaxFile told to the dialog.
  SaveDialog(DWORD size, const char* initial_name, const char* default_extension)
      : buffer(size, '\0') {
    buffer.replace(0, std::string(initial_name).size(), initial_name);
    dialog.lStructSize = sizeof(OPENFILENAMEA);
    // The dialog writes straight into buffer, so a copied SaveDialog would still point at the
    // buffer of the one it was copied from.
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = size;
    dialog.lpstrTitle = "Where to?";
    dialog.lpstrDefExt = default_extension;
  }
  // Reading through c_str() stops at the first NUL; buffer itself keeps its full size and would
  // not compare equal to a short path.
  std::string Path() const { return buffer.c_str(); }

  std::string buffer;
  // Zeroed before the constructor's body runs, so the fields not set there are 0 or null.
  OPENFILENAMEA dialog = {};
};

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Any extension on the last part of the path keeps the default away, so "a.pd" stays while "out"
// gains ".pdf". A trailing carriage return is dropped before the extension is added.
TEST_F(FileDialog, SaveAnswersBecomeAbsoluteWithTheDefaultExtension) {
  const struct {
    const char* answer;
    std::string expected;
  } cases[] = {
      {"out", folder() + "/out.pdf"},
      {"report.PDF", folder() + "/report.PDF"},
      {"a.pd", folder() + "/a.pd"},
      {"sub.d/name", folder() + "/sub.d/name.pdf"},  // a dot in a folder is no extension
      {"/abs/x", "/abs/x.pdf"},
      {"/abs/x.txt", "/abs/x.txt"},
      {"typed on windows\r", folder() + "/typed on windows.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    apptest::StandardInputFeed input(std::string(c.answer) + "\n");
    SaveDialog save(260, "initial", "pdf");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(GetSaveFileNameA(&save.dialog));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(save.Path(), c.expected);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_NE(shown.find("Where to?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("initial"), std::string::npos) << shown;
  }
}

// Cancel returns FALSE with an error code of 0 and leaves the preset name in the buffer. In the
// third input the empty first line cancels although another line follows.
TEST_F(FileDialog, EmptyAnswerOrEndOfInputIsCancel) {
  for (const char* input : {"\n", "", "\nnot read\n"}) {
    SCOPED_TRACE(testing::PrintToString(input));
    apptest::StandardInputFeed feed(input);
    SaveDialog save(260, "initial", "pdf");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GetSaveFileNameA(&save.dialog));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(save.Path(), "initial");
  }
}

// A name that does not fit is refused with a message and asked for again;
// an empty answer then cancels.
TEST_F(FileDialog, AnswerLongerThanTheBufferIsAskedForAgain) {
  // The extension and the final NUL count towards the size: "/abcde" is 6 bytes, ".pdf" 4 and the
  // NUL 1, so 11 is enough and 10 is not. Without a default extension "/abcdefgh" needs 9 + 1 =
  // 10.
  const struct {
    DWORD size;
    const char* answer;
    const char* default_extension;
    const char* chosen;  // empty: refused
  } cases[] = {
      {11, "/abcde", "pdf", "/abcde.pdf"},  // and its NUL
      {10, "/abcde", "pdf", ""},
      {10, "/abcdefgh", nullptr, "/abcdefgh"},
      {9, "/abcdefgh", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << " in " << c.size);
    // The second newline is the empty answer that cancels after a refusal; when the name fits it
    // is not needed.
    apptest::StandardInputFeed input(std::string(c.answer) + "\n\n");
    SaveDialog save(c.size, "", c.default_extension);
    testing::internal::CaptureStderr();
    const bool fits = *c.chosen != '\0';
    EXPECT_EQ(GetSaveFileNameA(&save.dialog), fits ? TRUE : FALSE);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(save.Path(), c.chosen);
    EXPECT_EQ(CountOf(shown, "The file name is too long."), fits ? 0u : 1u) << shown;
    // The title is printed with each request, so two titles show that the dialog asked again.
    EXPECT_EQ(CountOf(shown, "Where to?"), fits ? 1u : 2u) << shown;
  }
}

TEST_F(FileDialog, HugeAnswerIsRefusedAndTheNextLineStillRead) {
  // The first line is 1,048,576 characters long. Were its tail left in the input, it would be
  // taken for the next answer instead of "/next".
  apptest::StandardInputFeed input(std::string(1 << 20, 'a') + "\n/next\n");
  testing::internal::CaptureStderr();
  SaveDialog save(260, "", "pdf");
  EXPECT_TRUE(GetSaveFileNameA(&save.dialog));
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(save.Path(), "/next.pdf");
  EXPECT_EQ(CountOf(shown, "The file name is too long."), 1u);
}

// However large the caller's buffer, no Windows path reaches 260 bytes
// (a multi-byte character counts its bytes); the open dialog says so before
// it looks for the file.
TEST_F(FileDialog, NoBufferHoldsAPathOfTheWindowsLimit) {
  const std::string three_bytes = "\xe6\x96\x87";
  // The stem is 1 + 120 + 1 = 122 bytes, so the cases add 137 bytes to reach 259 and 138 to reach
  // 260; 46 characters of 3 bytes are 138 as well.
  const std::string stem = "/" + std::string(120, 'n') + "/";
  const struct {
    std::string answer;
    bool fits;
  } cases[] = {
      {stem + std::string(259 - stem.size(), 'a'), true},
      {stem + std::string(260 - stem.size(), 'a'), false},
      {stem + [&] {
         std::string text;
         for (int i = 0; i < 46; ++i) text += three_bytes;
         return text;
       }(), false},  // 260 bytes, 168 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.size());
    apptest::StandardInputFeed input(c.answer + "\n\n");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    // Far larger than the paths tried, so a refusal cannot come from the size of this buffer.
    char path[6000] = {};
    dialog.m_ofn.lpstrFile = path;
    dialog.m_ofn.nMaxFile = sizeof path;
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(shown, "The file name is too long."), c.fits ? 0u : 1u) << shown;
    // None of these files exists, so "File not found." shows that the path got past the length
    // check.
    EXPECT_EQ(CountOf(shown, "File not found."), c.fits ? 1u : 0u) << shown;
    EXPECT_STREQ(path, "");
  }
}

TEST_F(FileDialog, OpenDialogAsksAgainUntilTheFileExists) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the dialog looks for it.
  std::ofstream(folder() + "/doc.txt") << "text";
  // The second answer is the folder itself: it exists but is refused like a missing file, which
  // makes two messages and three requests.
  apptest::StandardInputFeed input("missing.doc\n" + folder() + "\ndoc.txt\n");
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
  dialog.m_ofn.lpstrTitle = "Pick one";
  testing::internal::CaptureStderr();
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountOf(shown, "Pick one"), 3u) << shown;
  EXPECT_EQ(CountOf(shown, "File not found."), 2u) << shown;

  POSITION position = dialog.GetStartPosition();
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(std::string(dialog.GetNextPathName(position)), folder() + "/doc.txt");
  // GetNextPathName moves the position on, and null means that the single path was the last.
  EXPECT_EQ(position, nullptr);
}

// The name is still made absolute, but without OFN_FILEMUSTEXIST nobody checks that the file is
// there.
TEST_F(FileDialog, OpenDialogWithoutTheFlagTakesAMissingFile) {
  apptest::StandardInputFeed input("missing.doc\n");
  CFileDialog dialog(TRUE);
  testing::internal::CaptureStderr();
  ASSERT_EQ(dialog.DoModal(), IDOK);
  testing::internal::GetCapturedStderr();
  POSITION position = dialog.GetStartPosition();
  EXPECT_EQ(std::string(dialog.GetNextPathName(position)), folder() + "/missing.doc");
}

TEST_F(FileDialog, OnlyTheTwoStructureSizesAreAccepted) {
  const struct {
    DWORD size;
    bool accepted;
  } cases[] = {
      {OPENFILENAME_SIZE_VERSION_400A, true},
      {sizeof(OPENFILENAMEA), true},
      {0, false},
      {sizeof(OPENFILENAMEA) + 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // A usable answer is waiting in each case, so only the structure size can cause a refusal.
    apptest::StandardInputFeed input("/x\n");
    SaveDialog save(260, "", nullptr);
    save.dialog.lStructSize = c.size;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetSaveFileNameA(&save.dialog), c.accepted ? TRUE : FALSE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CommDlgExtendedError(), c.accepted ? 0u : CDERR_STRUCTSIZE);
  }
}

// The last dot starts the extension, so "archive.tar.gz" splits into "archive.tar" and ".gz", and
// ".hidden" is all extension. A name that is too long is cut to _MAX_FNAME - 1 characters without
// losing the extension after it.
TEST_F(FileDialog, SplitPathTakesBothSeparators) {
  const std::string long_name(300, 'n');
  const struct {
    std::string path;
    const char* drive;
    const char* dir;
    std::string fname;
    const char* ext;
  } cases[] = {
      {"/home/u/notes.xyz", "", "/home/u/", "notes", ".xyz"},
      {"C:\\a.b\\file", "C:", "\\a.b\\", "file", ""},
      {"C:/mixed\\sep/archive.tar.gz", "C:", "/mixed\\sep/", "archive.tar", ".gz"},
      {".hidden", "", "", "", ".hidden"},
      {"/x/" + long_name + ".doc", "", "/x/", long_name.substr(0, _MAX_FNAME - 1), ".doc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // _splitpath is not told any sizes, so each array needs the full length its constant gives.
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path.c_str(), drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_EQ(std::string(fname), c.fname);
    EXPECT_STREQ(ext, c.ext);
  }
}

// The destination as the user typed it, with ".pdf" forced on, and what a
// conversion makes of it: the driver sees its folder and name, and a path
// that no longer fits the conversion's buffers stops everything at once.
TEST_F(FileDialog, DestinationNames) {
  // "/o/" and ".pd" take 6 characters, so length must be at least 6 or the subtraction wraps
  // around. Length 255 becomes 259 with ".pdf" and is converted; 256 becomes 260 and is not.
  const auto ending_in_pd = [](size_t length) {
    return "/o/" + std::string(length - 6, 'a') + ".pd";
  };
  const struct {
    std::string answer;
    std::string destination;
    bool converted;
  } cases[] = {
      {"/o/report.PDF", "/o/report.PDF", true},
      {"/o/report", "/o/report.pdf", true},
      {"/o/a.pd", "/o/a.pd.pdf", true},
      {"/o/x.pdf.PdF", "/o/x.pdf.PdF", true},
      {ending_in_pd(255), ending_in_pd(255) + ".pdf", true},
      {ending_in_pd(256), ending_in_pd(256) + ".pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.size());
    const CString destination = WithPdfExtension(CString(c.answer.c_str()));
    EXPECT_EQ(std::string(destination), c.destination);

    // Without this, a registry value written by an earlier case could still be there when the
    // refused case checks for its absence.
    ResetMachine();  // nothing written yet
    apptest::FakeRoutes routes;
    // The route's made-up result 7 must come back from ConvertOneFile unchanged.
    apptest::FakeRoutes::results()["pdf"] = 7;
    const int result = ConvertOneFile("/in/source.pdf", destination);
    if (!c.converted) {
      // A refusal comes before a route is called and before the font setting is written.
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(routes.calls().empty());
      EXPECT_FALSE(apptest::ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue));
      continue;
    }
    EXPECT_EQ(result, 7);
    ASSERT_EQ(routes.calls().size(), 1u);
    const apptest::RouteCall& call = routes.calls()[0];
    // Widening byte by byte is enough because the destinations are plain ASCII.
    EXPECT_EQ(call.destination, std::u16string(c.destination.begin(), c.destination.end()));
    ASSERT_TRUE(call.folder && call.dest_name);
    // The folder comes without a trailing slash, so "/o" and "report.pdf" are joined with one.
    EXPECT_EQ(*call.folder + u"/" + *call.dest_name, call.destination);
  }
}

}  // namespace
