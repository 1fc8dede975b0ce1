// Snapshots: the user's snap steps write PNG files under the machine root
// that an independent checker accepts, names are checked, a picture is
// replaced in one step, and in-process tests take pictures into a folder
// of their own.
#include "platform/user/snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/user/user_steps.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/temp_dir.h"

namespace {

// The two helpers look at the finished files from outside the snapshot code, so a test does not
// rely on that code's own word that a picture was written.
class Snapshot : public OwnMachineRootTest {
 protected:
  // The shell returns 0 only when pngcheck ran and accepted the file, so a missing picture or a
  // missing pngcheck both count as a refusal.
  static bool PngcheckAccepts(const std::string& path) {
    return std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()) == 0;
  }
  static bool Exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
  }
};

TEST_F(Snapshot, SnapStepsWritePicturesAPngCheckerAccepts) {
  kqtest::DemoObserver observer;
  // The second "snap demo" finds demo.png already there and has to replace it. "desk.1" shows that
  // a dot in a name is kept and ".png" is added after it. "click 1" ends the dialog with IDOK.
  kqtest::ScriptedUserDriver user(
      {"wait dialog 100", "snap demo", "snap demo", "snap-screen desk.1", "click 1"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  EXPECT_EQ(user.failure(), "");
  const std::string folder = root() + "/snapshots/";
  EXPECT_TRUE(PngcheckAccepts(folder + "demo.png"));
  EXPECT_TRUE(PngcheckAccepts(folder + "desk.1.png"));
  EXPECT_FALSE(Exists(folder + "demo.png.partial"));  // replaced in one step
}

TEST_F(Snapshot, NamesAreCheckedWhenTheStepIsRead) {
  // A name may have 64 characters but not 65. ".." passes because it is only a stem: with ".png"
  // added it names a plain file, not the parent folder.
  const struct {
    std::string line;
    bool valid;
  } cases[] = {{"snap a", true},
               {"snap A-z_0.9", true},
               {"snap " + std::string(64, 'x'), true},
               {"snap " + std::string(65, 'x'), false},
               {"snap", false},
               {"snap a/b", false},
               {"snap-screen ..", true},
               {"snap-screen a b", false},
               {"snap ä", false}};
  for (const auto& test : cases) {
    std::string error;
    EXPECT_EQ(kq::ParseUserStep(test.line, &error).has_value(), test.valid) << test.line;
    if (!test.valid) {
      EXPECT_NE(error.find(test.line), std::string::npos) << error;
    }
  }
}

TEST_F(Snapshot, InProcessTestsTakePicturesIntoTheirOwnFolder) {
  const kqtest::TempDir pictures;
  std::string taken;
  std::string error;
  kqtest::DemoObserver observer;
  // The picture is taken while the dialog exists; its path is kept in a local and compared after
  // the dialog has closed.
  observer.on_init = [&](HWND dialog) {
    taken = kq::SnapWindow(dialog, pictures.path(), "at-init", &error);
  };
  kqtest::ScriptedUserDriver user({"wait dialog 100", "click 1"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  EXPECT_EQ(taken, pictures.Join("at-init.png")) << error;
  EXPECT_TRUE(PngcheckAccepts(taken));
  // Each refusal gives an empty path: no window, a name with a slash, and a folder that does not
  // exist, which is not created on the way.
  EXPECT_EQ(kq::SnapWindow(nullptr, pictures.path(), "none", &error), "");
  EXPECT_EQ(kq::SnapScreen(pictures.path(), "bad/name", &error), "");
  EXPECT_NE(error.find("bad/name"), std::string::npos);
  EXPECT_EQ(kq::SnapScreen(pictures.path() + "/missing", "screen", &error), "");
}

}  // namespace
