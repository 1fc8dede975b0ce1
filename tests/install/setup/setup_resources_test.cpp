// Setup's pictures: every bitmap and icon loads at its size, and the
// picture generator writes the same bytes on every run.
#include "install/setup/setup_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "install/setup/page_ids.h"
#include "platform/gdi/drawing.h"
#include "platform/processes/entry.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kq_setup;

using SetupResources = OwnMachineRootTest;

// Holds setup's pictures to fixed facts instead of comparing them with reference images. The first
// test registers the pictures on the process's own instance, then loads bitmaps and icons by id
// from that same instance, so registration has to come first. The second runs the generator into
// two separate folders and compares the files pairwise, which would expose output that varies
// between runs.
TEST_F(SetupResources, EveryPictureLoadsAtItsSize) {
  RegisterSetupResources(kq::OwnInstance());
  const struct {
    int id;
    int width, height;
  } bitmaps[] = {{kSplashBitmap, 400, 140},      {kSideBitmap, 164, 280},
                 {kWelcomeTitleBitmap, 332, 70}, {kInterruptedTitleBitmap, 332, 70},
                 {kBannerBitmap, 500, 58},       {kSuccessTitleBitmap, 332, 70},
                 {kPartnerBitmap, 104, 78}};
  for (const auto& expected : bitmaps) {
    const HBITMAP bitmap = LoadBitmapA(kq::OwnInstance(), MAKEINTRESOURCEA(expected.id));
    ASSERT_NE(bitmap, nullptr) << expected.id;
    BITMAP size{};
    // GetObjectA returns the number of bytes it stored, so a full count proves the struct was
    // filled before its width and height are read.
    ASSERT_EQ(GetObjectA(bitmap, sizeof size, &size), int(sizeof size));
    EXPECT_EQ(size.bmWidth, expected.width) << expected.id;
    EXPECT_EQ(size.bmHeight, expected.height) << expected.id;
    DeleteObject(bitmap);
  }
  // Icons: drawn over black, their corners stay black where the picture
  // is clear and their middle shows it.
  const struct {
    int id;
    POINT inside;  // a light part of the picture
  } icons[] = {{kSetupIcon, {16, 16}}, {kWarningIcon, {8, 26}}};
  for (const auto& [id, inside] : icons) {
    // LoadIconA hands out a shared icon, which must not be destroyed; the bitmaps above are owned
    // here and are deleted.
    const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(id));
    ASSERT_NE(icon, nullptr) << id;
    const kqtest::MemoryCanvas canvas(32, 32, RGB(0, 0, 0));
    EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0)) << id << ": a clear corner";
    const COLORREF middle = canvas.At(inside.x, inside.y);
    // The three channels add up to 765 at most and the black canvas gives 0, so a sum over 300 can
    // only come from the icon.
    EXPECT_GT(GetRValue(middle) + GetGValue(middle) + GetBValue(middle), 300)
        << id << ": the picture";
  }
}

// Binary mode keeps line endings as written. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(SetupResources, GeneratorWritesTheSameBytesEveryRun) {
  const kqtest::TempDir first;
  const kqtest::TempDir second;
  for (const std::string set : {"setup", "uninstall"}) {
    for (const kqtest::TempDir* folder : {&first, &second}) {
      const kqtest::ProcessResult run =
          kqtest::RunProgram(kqtest::BuiltProgram("kq-art"), {set, folder->path()});
      ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    }
    for (const std::string& file : {set + "_pictures.h", set + "_pictures.cpp"}) {
      const std::string bytes = ReadWhole(first.Join(file));
      // Two missing files would both read as empty and compare equal, so the size is checked
      // first.
      EXPECT_GT(bytes.size(), 100u) << file;
      EXPECT_EQ(bytes, ReadWhole(second.Join(file))) << file;
    }
  }
  // A set name the generator does not know must end with status 2, not pass as a success.
  const kqtest::ProcessResult unknown =
      kqtest::RunProgram(kqtest::BuiltProgram("kq-art"), {"neither", first.path()});
  EXPECT_TRUE(unknown.ExitedWith(2));
}

}  // namespace
