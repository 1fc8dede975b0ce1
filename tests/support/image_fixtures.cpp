/*
 * Runs the Python script that writes the image files, then reads its manifest into a list pairing
 * each file with the pixels expected from it. Those pixels come from a .bgra file beside the image
 * or, for entries marked "djpeg", from running djpeg and converting its output. The list is built
 * on first use and shared afterwards; problems on the way are reported as failures of the test
 * that asked first.
 */
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// A binary PGM or PPM with 8-bit samples as opaque B, G, R, A.
std::string PnmToBgra(const std::string& pnm, int width, int height) {
  std::istringstream in(pnm);
  std::string magic;
  int file_width = 0, file_height = 0, max_value = 0;
  in >> magic >> file_width >> file_height >> max_value;
  // Exactly one whitespace byte separates the header from the samples. Skipping more could swallow
  // samples whose values happen to look like whitespace.
  in.get();
  const int channels = magic == "P6" ? 3 : 1;
  if ((magic != "P5" && magic != "P6") || file_width != width || file_height != height ||
      max_value != 255) {
    ADD_FAILURE() << "unexpected djpeg output " << magic << " " << file_width << "x"
                  << file_height;
    return "";
  }
  const std::string samples = pnm.substr(static_cast<size_t>(in.tellg()));
  std::string bgra;
  for (size_t pixel = 0; pixel + channels <= samples.size(); pixel += channels) {
    // A grey file has one sample per pixel, which is repeated in all three colours: 0x80 becomes
    // 80 80 80 FF.
    const char red = samples[pixel];
    const char green = samples[pixel + (channels == 3 ? 1 : 0)];
    const char blue = samples[pixel + (channels == 3 ? 2 : 0)];
    bgra += {blue, green, red, static_cast<char>(255)};
  }
  return bgra;
}

// Needs the fixture's path, width and height filled in already. With -pnm, djpeg writes PGM for
// grey images and PPM for colour ones.
std::string DjpegBgra(const ImageFixture& fixture) {
  const ProcessResult result = RunProgram(FindOnPath("djpeg"), {"-pnm", fixture.path});
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  return PnmToBgra(result.out, fixture.width, fixture.height);
}

// Any name other than "near" and "djpeg" means an exact comparison.
ImageFixture::Check CheckNamed(const std::string& name) {
  if (name == "near") return ImageFixture::Check::kNear;
  if (name == "djpeg") return ImageFixture::Check::kDjpeg;
  return ImageFixture::Check::kExact;
}

bool WriteFiles(const std::string& folder) {
  const ProcessResult result = RunProgram("/usr/bin/python3", {KQ_IMAGE_FIXTURE_SCRIPT, folder});
  if (!result.ExitedWith(0)) ADD_FAILURE() << "image_fixtures.py failed: " << result.err;
  return result.ExitedWith(0);
}

std::vector<ImageFixture> ReadFixtures() {
  const std::string folder =
      MadeOnce("image-fixtures", ScriptRecipe(KQ_IMAGE_FIXTURE_SCRIPT), WriteFiles);
  // Without a folder the list is empty, and each lookup by name then fails its test.
  if (folder.empty()) return {};
  std::vector<ImageFixture> fixtures;
  std::istringstream manifest(ReadFileBytes(folder + "/manifest.txt"));
  std::string name, file, format, check;
  // One object is reused for each manifest line; every field is overwritten before the copy is
  // stored. Fields are separated by whitespace, so names and file names cannot contain any.
  ImageFixture fixture;
  while (manifest >> fixture.name >> file >> format >> fixture.depth >> fixture.palette_count >>
         fixture.width >> fixture.height >> check) {
    fixture.path = folder + "/" + file;
    fixture.pixel_format = static_cast<uint32_t>(std::stoul(format, nullptr, 16));
    fixture.check = CheckNamed(check);
    fixture.bgra = fixture.check == ImageFixture::Check::kDjpeg
                       ? DjpegBgra(fixture)
                       : ReadFileBytes(folder + "/" + fixture.name + ".bgra");
    fixtures.push_back(fixture);
  }
  return fixtures;
}

}  // namespace

const std::vector<ImageFixture>& SharedImageFixtures() {
  static const std::vector<ImageFixture> fixtures = ReadFixtures();
  return fixtures;
}

const ImageFixture& SharedImageFixture(const std::string& name) {
  for (const ImageFixture& fixture : SharedImageFixtures()) {
    if (fixture.name == name) return fixture;
  }
  // Static, so the returned reference stays valid after the failure has been reported and the test
  // continues.
  static const ImageFixture kMissing = {};
  ADD_FAILURE() << "no image fixture " << name;
  return kMissing;
}

int LargestChannelDifference(const std::string& a, const std::string& b) {
  // 256 is more than two 8-bit samples can differ, so images of unequal size fail whatever
  // tolerance the caller allows.
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts keep samples unsigned: 0xFF against 0x00 differs by 255, where signed chars could
    // give 1.
    largest = std::max(largest, std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
  }
  return largest;
}

}  // namespace kqtest
