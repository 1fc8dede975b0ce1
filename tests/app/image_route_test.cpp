// The image route: every kind of image file to pages of the right size and
// encoding, drawn over the whole page; files it must refuse; and Mervane
// run as a user would. The checks of a written file (boxes, images, content,
// Producer, qpdf, pixels at 96 dpi) are in image_route_fixtures.py, which
// also writes the fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_type.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/write_route_results.h"
#include "codec/codec_module_manager.h"
#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object.h"
#include "tests/app/app_machine.h"
#include "tests/app/files_in.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::FilesIn;
using apptest::Wide;
using kqtest::ReadFileBytes;
using kqtest::WriteFileBytes;

struct RouteFixture {
  std::string name;
  std::string path;
  FileTypeCode code;
};

// Written once per test process.
const std::string& FixtureFolder() {
  static const kqtest::TempDir folder;
  static const bool made = [] {
    const kqtest::ProcessResult result =
        kqtest::RunProgram("/usr/bin/python3", {KQ_IMAGE_ROUTE_SCRIPT, "make", folder.path()});
    EXPECT_TRUE(result.ExitedWith(0)) << result.err;
    return true;
  }();
  (void)made;
  return folder.path();
}

std::vector<RouteFixture> RouteFixtures() {
  std::vector<RouteFixture> fixtures;
  std::istringstream manifest(ReadFileBytes(FixtureFolder() + "/manifest.txt"));
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    RouteFixture fixture;
    std::string file;
    int code = 0;
    fields >> fixture.name >> file >> code;
    fixture.path = FixtureFolder() + "/" + file;
    fixture.code = static_cast<FileTypeCode>(code);
    fixtures.push_back(fixture);
  }
  return fixtures;
}

std::string Fixture(const std::string& file) { return FixtureFolder() + "/" + file; }

// "ok", or what the written file gets wrong.
std::string CheckWritten(const std::string& name, const std::string& pdf, int dpi = 96) {
  const kqtest::ProcessResult result = kqtest::RunProgram(
      "/usr/bin/python3",
      {KQ_IMAGE_ROUTE_SCRIPT, "check", FixtureFolder(), name, pdf, std::to_string(dpi)});
  return result.ExitedWith(0) ? result.out : result.err;
}

// "WIDTHxHEIGHT ..." of the pages in points, once Ghostscript has rendered
// the file; or why it could not.
std::string PageBoxes(const std::string& pdf) {
  const kqtest::ProcessResult result =
      kqtest::RunProgram("/usr/bin/python3", {KQ_IMAGE_ROUTE_SCRIPT, "boxes", pdf});
  return result.ExitedWith(0) ? result.out : result.err;
}

// A TIFF of `count` one-pixel frames (a multiple of 100), copied by tiffcp
// from the one-pixel fixture: 100 frames first, then those again and again.
std::string ManyFrameTiff(const std::string& folder, int count) {
  const std::string hundred = folder + "/100-frames.tif";
  const std::string path = folder + "/" + std::to_string(count) + "-frames.tif";
  std::string script = "tiffcp";
  for (int i = 0; i < 100; ++i) script += " '" + Fixture("tiny.tif") + "'";
  script += " '" + hundred + "' && tiffcp";
  for (int i = 0; i < count / 100; ++i) script += " '" + hundred + "'";
  script += " '" + path + "'";
  kqtest::ProcessOptions options;
  const kqtest::ProcessResult result = kqtest::RunProgram("/bin/sh", {"-c", script}, options);
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  return path;
}

// The page count pdfinfo reads, or why it could not.
std::string PdfPageCount(const std::string& pdf) {
  const kqtest::ProcessResult result = kqtest::RunProgram("/usr/bin/pdfinfo", {pdf});
  if (!result.ExitedWith(0)) return result.err;
  const size_t at = result.out.find("Pages:");
  if (at == std::string::npos) return result.out;
  const size_t value = result.out.find_first_not_of(' ', at + 6);
  return result.out.substr(value, result.out.find('\n', value) - value);
}

// "ok" when the first pages' images of the two files have the same size
// and the same first `rows` rows; else what differs.
std::string SameRows(const std::string& pdf, const std::string& other, int rows) {
  const kqtest::ProcessResult result = kqtest::RunProgram(
      "/usr/bin/python3", {KQ_IMAGE_ROUTE_SCRIPT, "rows", pdf, other, std::to_string(rows)});
  return result.ExitedWith(0) ? result.out : result.err;
}

class ImageRoute : public apptest::LibraryMachineTest {
 protected:
  int Convert(const std::string& source, FileTypeCode code, const std::string& destination) {
    return ImageToPdf(Wide(source).c_str(), Wide(destination).c_str(), code);
  }

  // The route refuses the source with `expected`, and the old destination
  // stays with nothing beside it.
  void ExpectRefused(const std::string& source, FileTypeCode code, int expected) {
    const std::string destination = folder_.Join("old.pdf");
    WriteFileBytes(destination, "the old destination");
    EXPECT_EQ(Convert(source, code, destination), expected) << source;
    EXPECT_EQ(ReadFileBytes(destination), "the old destination");
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"old.pdf"});
  }

  kqtest::TempDir folder_;
};

TEST_F(ImageRoute, EveryKindOfImageBecomesPagesOfItsOwnSize) {
  const std::vector<RouteFixture> fixtures = RouteFixtures();
  ASSERT_FALSE(fixtures.empty()) << "the fixture script wrote no manifest";
  for (const RouteFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string destination = folder_.Join(fixture.name + ".pdf");
    ASSERT_EQ(Convert(fixture.path, fixture.code, destination), kConversionSucceeded);
    EXPECT_EQ(CheckWritten(fixture.name, destination), "ok\n");
  }
}

TEST_F(ImageRoute, PageSizeFollowsTheScreenResolution) {
  WriteSettings("screen-dpi = 120\n");
  const std::string destination = folder_.Join("out.pdf");
  ASSERT_EQ(Convert(Fixture("tiff-3.tif"), kTiffFile, destination), kConversionSucceeded);
  EXPECT_EQ(CheckWritten("tiff-3", destination, 120), "ok\n");
}

// At 300 dpi a pixel is less than half a point: the page keeps one point
// rather than rounding to an empty page that readers cannot show.
TEST_F(ImageRoute, SidesOfAPixelKeepAPointAtAFineScreenResolution) {
  WriteSettings("screen-dpi = 300\n");
  const struct {
    const char* file;
    FileTypeCode code;
    const char* boxes;
  } cases[] = {
      {"tiny-rgb.png", kPngFile, "1x1"},
      {"tiny-bilevel.png", kPngFile, "1x1"},
      {"tiny.tif", kTiffFile, "1x1"},
      {"tiny-strip.png", kPngFile, "1x144"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string destination = folder_.Join("out.pdf");
    ASSERT_EQ(Convert(Fixture(c.file), c.code, destination), kConversionSucceeded);
    EXPECT_EQ(PageBoxes(destination), std::string(c.boxes) + "\n");
  }
}

TEST_F(ImageRoute, UnreadableImagesAndUnsupportedCodesWriteNothing) {
  const struct {
    const char* file;
    FileTypeCode code;
  } cases[] = {
      {"second-frame-cut.tif", kTiffFile}, {"empty.png", kPngFile},    {"text.png", kPngFile},
      {"missing.png", kPngFile},           {"missing.tif", kTiffFile}, {"png-rgb.png", kPdfFile},
  };
  for (const auto& c : cases) ExpectRefused(Fixture(c.file), c.code, kImageNotConverted);
}

TEST_F(ImageRoute, DestinationThatCannotBeCreatedIsReported) {
  EXPECT_EQ(Convert(Fixture("png-rgb.png"), kPngFile, folder_.Join("no-folder/out.pdf")),
            kDestinationNotWritten);
  EXPECT_TRUE(FilesIn(folder_.path()).empty());
}

// A destination that is a link to a file of mode 0640: the PDF goes to the
// file, which keeps its mode, and the link stays.
TEST_F(ImageRoute, LinkedDestinationIsReplacedWithItsMode) {
  const std::string target = folder_.Join("target.pdf");
  WriteFileBytes(target, "the old destination");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = folder_.Join("out.pdf");
  std::filesystem::create_symlink("target.pdf", link);
  ASSERT_EQ(Convert(Fixture("tiff-3.tif"), kTiffFile, link), kConversionSucceeded);
  EXPECT_EQ(CheckWritten("tiff-3", target), "ok\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"out.pdf", "target.pdf"}));
}

TEST_F(ImageRoute, BilevelImageWithoutFaxModuleWritesNothing) {
  CodecModuleManager* codecs = ModuleManager::Get()->GetCodecModuleManager();
  FaxModule* fax = codecs->fax_module;
  codecs->fax_module = nullptr;
  ExpectRefused(Fixture("png-1-black-white.png"), kPngFile, kImageNotConverted);
  codecs->fax_module = fax;
}

// Each PDF object the route allocates fails in turn, for a page of
// each kind (a CCITT image written straight into the page, a JPEG image
// drawn by generated content): the route refuses the image and leaves the
// old destination, or, when it could do without that object, writes the
// whole page; it never crashes and never writes a page short of a part.
TEST_F(ImageRoute, ObjectThatCannotBeAllocatedFailsTheConversion) {
  const std::string destination = folder_.Join("old.pdf");
  for (const char* name : {"png-1-black-white", "png-rgb"}) {
    SCOPED_TRACE(name);
    const std::string source = Fixture(std::string(name) + ".png");
    int result = 0;
    const auto convert = [&] { result = Convert(source, kPngFile, destination); };
    const long objects = kqtest::CountTaggedAllocations(kPdfObjectTag, convert);
    ASSERT_EQ(result, kConversionSucceeded);
    ASSERT_GT(objects, 0);
    for (long index = 0; index < objects; ++index) {
      SCOPED_TRACE(index);
      WriteFileBytes(destination, "the old destination");
      ASSERT_EQ(kqtest::FailTaggedAllocation(kPdfObjectTag, index, convert), 1);
      if (result == kConversionSucceeded) {
        EXPECT_EQ(CheckWritten(name, destination), "ok\n");
        continue;
      }
      EXPECT_TRUE(result == kImageNotConverted || result == kDestinationNotWritten) << result;
      EXPECT_EQ(ReadFileBytes(destination), "the old destination");
      EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"old.pdf"});
    }
  }
}

// Adding a page costs the same however many came before it: the route on
// 4,000 frames does per page the page tree work it does on 500 (a walk over
// the earlier pages would make it 8 times as much), and every frame is a
// page. (bench/image-route.sh times 16,000.)
TEST_F(ImageRoute, ManyFramesCostTheSameWorkPerPage) {
  struct Run {
    int frames;
    PageTreeWork work;
  } runs[] = {{500, {}}, {4000, {}}};
  for (Run& run : runs) {
    SCOPED_TRACE(run.frames);
    const std::string source = ManyFrameTiff(folder_.path(), run.frames);
    const std::string destination = folder_.Join("out.pdf");
    const PageTreeWork before = PdfDocument::ThreadPageTreeWork();
    ASSERT_EQ(Convert(source, kTiffFile, destination), kConversionSucceeded);
    const PageTreeWork after = PdfDocument::ThreadPageTreeWork();
    run.work = {after.pages_inserted - before.pages_inserted,
                after.nodes_visited - before.nodes_visited};
    EXPECT_EQ(run.work.pages_inserted, static_cast<uint64_t>(run.frames));
    EXPECT_EQ(PdfPageCount(destination), std::to_string(run.frames));
  }
  EXPECT_EQ(runs[0].work.nodes_visited * 8, runs[1].work.nodes_visited)
      << runs[0].work.nodes_visited << " nodes visited for 500 pages, "
      << runs[1].work.nodes_visited << " for 4,000";
}

// Sees, as each frame is decoded, how many bytes of its bitmap are 0.
class ClearedBytesWatcher : public TiffModule {
 public:
  int Decode(TiffContext* context, RasterBitmap* bitmap) override {
    const uint8_t* rows = bitmap->BufferPointer();
    const size_t size = static_cast<size_t>(bitmap->GetPitch()) * bitmap->GetHeight();
    if (rows) {
      const int64_t zeros = std::count(rows, rows + size, 0);
      zero_bytes += zeros;
      cleared_frames += zeros == static_cast<int64_t>(size);
    }
    ++frames;
    return TiffModule::Decode(context, bitmap);
  }
  int64_t zero_bytes = 0;
  int cleared_frames = 0;  // bitmaps all 0 when the decoder got them
  int frames = 0;
};

// A TIFF converted with the watcher in place of the TIFF module and every
// new block filled with 0xA5 by `allocator`.
int ConvertWatched(const std::string& source, const std::string& destination,
                   ClearedBytesWatcher* watcher, kqtest::TestAllocator* allocator) {
  CodecModuleManager* codecs = ModuleManager::Get()->GetCodecModuleManager();
  TiffModule* tiff = codecs->tiff_module;
  codecs->tiff_module = watcher;
  allocator->fill = 0xA5;
  int result = 0;
  {
    const kqtest::MemoryManagerGuard guard(allocator->table());
    result = ImageToPdf(Wide(source).c_str(), Wide(destination).c_str(), kTiffFile);
  }
  codecs->tiff_module = tiff;
  return result;
}

// The frames of a long scan share one bitmap per frame size, and the rows
// that the decoder writes whole are not cleared before it does: it finds in
// them what the allocator put there or the frame before left (colours
// without a 0 byte).
TEST_F(ImageRoute, FramesOfOneSizeShareABitmapThatIsNotClearedFirst) {
  const std::string source = folder_.Join("two-sizes.tif");
  const kqtest::ProcessResult made = kqtest::RunProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys; from PIL import Image\n"
       "frames = [Image.new('RGB', (64, 48), (200, 30, 40)) for _ in range(5)]\n"
       "frames += [Image.new('RGB', (40, 30), (90, 160, 220)) for _ in range(5)]\n"
       "frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:])\n",
       source});
  ASSERT_TRUE(made.ExitedWith(0)) << made.err;
  const size_t first_bitmap = 64 * 48 * 4 + 4;  // with the spare bytes
  const size_t second_bitmap = 40 * 30 * 4 + 4;

  ClearedBytesWatcher watcher;
  kqtest::TestAllocator allocator;
  ASSERT_EQ(ConvertWatched(source, folder_.Join("out.pdf"), &watcher, &allocator),
            kConversionSucceeded);
  EXPECT_EQ(watcher.frames, 10);
  EXPECT_EQ(watcher.zero_bytes, 0);
  EXPECT_EQ(allocator.AllocationsOfSize(first_bitmap), 1);
  EXPECT_EQ(allocator.AllocationsOfSize(second_bitmap), 1);
  EXPECT_EQ(PdfPageCount(folder_.Join("out.pdf")), "10");
}

// Fax pages decode to 1 bit per pixel, never to a 32-bit frame, and are
// encoded a few at a time from bitmaps that the next frames reuse; the
// pages come out in frame order all the same.
TEST_F(ImageRoute, FaxFramesDecodeToOneBitIntoFewBitmaps) {
  const size_t colour_frame = 640 * 480 * 4 + 4;  // with the spare bytes
  const size_t bilevel_frame = 640 / 8 * 480 + 4;
  ClearedBytesWatcher watcher;
  kqtest::TestAllocator allocator;
  const std::string destination = folder_.Join("out.pdf");
  ASSERT_EQ(ConvertWatched(Fixture("tiff-fax-g4.tif"), destination, &watcher, &allocator),
            kConversionSucceeded);
  EXPECT_EQ(watcher.frames, 6);
  // A reused bitmap holds an earlier page, black bytes and all.
  EXPECT_EQ(watcher.cleared_frames, 0);
  EXPECT_EQ(allocator.AllocationsOfSize(colour_frame), 0);
  EXPECT_GE(allocator.AllocationsOfSize(bilevel_frame), 1);
  EXPECT_LE(allocator.AllocationsOfSize(bilevel_frame), 4);  // the frames encoded at once
  EXPECT_EQ(CheckWritten("tiff-fax-g4", destination), "ok\n");
}

// A frame that does not decode while the frames before it are still being
// encoded: the route waits for them and leaves nothing behind.
TEST_F(ImageRoute, DamagedFaxFrameAmongFramesInFlightWritesNothing) {
  ExpectRefused(Fixture("fax-fifth-frame-cut.tif"), kTiffFile, kImageNotConverted);
}

// A page leaves memory once it is written: a one-pixel page adds no more
// than its place in the page tree and in the cross-reference table to the
// peak (kept in memory until the end, a page took 3 KB).
TEST_F(ImageRoute, OnePixelPagesKeepOnlyWhatTheFileNeeds) {
  size_t peaks[2] = {};
  const int frames[2] = {500, 1000};
  for (int i = 0; i < 2; ++i) {
    const std::string source = ManyFrameTiff(folder_.path(), frames[i]);
    kqtest::TestAllocator allocator;
    {
      const kqtest::MemoryManagerGuard guard(allocator.table());
      ASSERT_EQ(Convert(source, kTiffFile, folder_.Join("out.pdf")), kConversionSucceeded);
    }
    peaks[i] = allocator.peak_bytes;
  }
  ASSERT_GT(peaks[1], peaks[0]);
  EXPECT_LT((peaks[1] - peaks[0]) / (frames[1] - frames[0]), 250u)
      << peaks[0] << " bytes at the peak for 500 pages, " << peaks[1] << " for 1,000";
}

// The frame count holds 65,535 at most: a file with one frame more is refused
// as a whole rather than converted without its last frame.
TEST_F(ImageRoute, FramesBeyondTheCountAreNotLost) {
  const std::string source = Fixture("65536-frames.tif");
  const kqtest::ProcessResult made =
      kqtest::RunProgram("/usr/bin/python3", {KQ_IMAGE_ROUTE_SCRIPT, "frames", source, "65536"});
  ASSERT_TRUE(made.ExitedWith(0)) << made.err;
  ExpectRefused(source, kTiffFile, kImageNotConverted);
}

// A 20-page fax file cut short, anywhere from inside a strip to inside a
// directory, ends its chain of directories early: the pages before the cut
// are not passed off as the whole file. Whole, the files of both producers
// give every page.
TEST_F(ImageRoute, MultiPageTiffCutShortConvertsNoPage) {
  for (const char* whole : {"a4-fax-pil.tif", "a4-fax-tiffcp.tif"}) {
    SCOPED_TRACE(whole);
    const std::string destination = folder_.Join("whole.pdf");
    ASSERT_EQ(Convert(Fixture(whole), kTiffFile, destination), kConversionSucceeded);
    EXPECT_EQ(PdfPageCount(destination), "20");
    // More than the file-size limit ImageRouteRun sets for it.
    EXPECT_GT(std::filesystem::file_size(destination), 1u << 20);
    std::filesystem::remove(destination);
  }
  std::istringstream cuts(ReadFileBytes(Fixture("a4-cuts.txt")));
  int count = 0;
  for (std::string cut; std::getline(cuts, cut); ++count) {
    ExpectRefused(Fixture(cut), kTiffFile, kImageNotConverted);
  }
  EXPECT_EQ(count, 18);
}

// A JPEG that ends before its end-of-image marker is read to its last byte:
// without only the marker it gives the page of the whole file; cut half-way
// through its scan, a page of the same size whose top rows are those of the
// whole file. Cut in its header, nothing is decoded and nothing written.
TEST_F(ImageRoute, CutOffJpegKeepsWhatItHolds) {
  const std::string whole = folder_.Join("whole.pdf");
  ASSERT_EQ(Convert(Fixture("cut-whole.jpg"), kJpegFile, whole), kConversionSucceeded);
  const struct {
    const char* file;
    int rows;  // the same as the whole file's
  } cases[] = {{"cut-before-end.jpg", 128}, {"cut-in-scan.jpg", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string destination = folder_.Join("cut.pdf");
    ASSERT_EQ(Convert(Fixture(c.file), kJpegFile, destination), kConversionSucceeded);
    EXPECT_EQ(SameRows(destination, whole, c.rows), "ok\n");
  }
  std::filesystem::remove(whole);
  std::filesystem::remove(folder_.Join("cut.pdf"));
  ExpectRefused(Fixture("cut-in-header.jpg"), kJpegFile, kImageNotConverted);
}

class ImageRouteHostile : public ImageRoute {};

TEST_F(ImageRouteHostile, DamagedFilesConvertOrAreRefused) {
  const std::vector<RouteFixture> fixtures = RouteFixtures();
  ASSERT_FALSE(fixtures.empty()) << "the fixture script wrote no manifest";
  int converted = 0, refused = 0;
  for (const RouteFixture& fixture : fixtures) {
    const std::string original = ReadFileBytes(fixture.path);
    int index = 0;
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 19, 24)) {
      SCOPED_TRACE(fixture.name + " mutant " + std::to_string(index++));
      const std::string source = folder_.Join("mutant");
      WriteFileBytes(source, mutant.bytes);
      const int result = Convert(source, fixture.code, folder_.Join("out.pdf"));
      EXPECT_TRUE(result == kConversionSucceeded || result == kImageNotConverted) << result;
      converted += result == kConversionSucceeded;
      refused += result == kImageNotConverted;
    }
  }
  // The mutants reach both outcomes, so the route really ran on them.
  EXPECT_GT(converted, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(ImageRouteHostile, HugeHeadersAreRefusedWithoutAskingForTheMemory) {
  const struct {
    const char* file;
    FileTypeCode code;
  } cases[] = {{"huge.png", kPngFile},  {"huge.bmp", kBmpFile},  {"huge.gif", kGifFile},
               {"huge.jpg", kJpegFile}, {"huge.tif", kTiffFile}, {"huge-fax.tif", kTiffFile}};
  kqtest::LargestRequestWatcher watcher;
  for (const auto& c : cases) {
    watcher.Reset();
    ExpectRefused(Fixture(c.file), c.code, kImageNotConverted);
    EXPECT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest) << c.file;
  }
}

class ImageRouteRun : public apptest::AppMachineTest {
 protected:
  // Mervane answered on standard input; `limit` runs it under that shell
  // prefix (a file size limit, say).
  static kqtest::ProcessResult RunMervane(const std::string& source, const std::string& destination,
                                          const std::string& limit = "") {
    kqtest::ProcessOptions options;
    options.input = source + "\n" + destination + "\n";
    return kqtest::RunProgram(
        "/bin/sh", {"-c", limit + "exec \"$0\"", kqtest::BuiltProgram("Mervane")}, options);
  }

  kqtest::TempDir folder_;
};

TEST_F(ImageRouteRun, ThreeFrameTiffBecomesThreePages) {
  const kqtest::ProcessResult run = RunMervane(Fixture("tiff-3.tif"), folder_.Join("out"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  EXPECT_EQ(CheckWritten("tiff-3", folder_.Join("out.pdf")), "ok\n");
}

TEST_F(ImageRouteRun, FailuresGiveTheirExitStatusAndLeaveTheOldFile) {
  const std::string destination = folder_.Join("old.pdf");
  const struct {
    const char* source;
    const char* limit;
    const char* settings;
    int status;
  } cases[] = {
      {"second-frame-cut.tif", "", "", kImageNotConverted & 0xFF},
      {"a4-fax-pil-cut-at-45.tif", "", "", kImageNotConverted & 0xFF},
      // A file-size limit (in blocks of 512 bytes) below the result: a
      // write past it fails as on a full disk, rather than the limit's
      // signal ending the converter and leaving its temporary file.
      {"tiff-3.tif", "ulimit -f 8; ", "", kDestinationNotWritten & 0xFF},
      {"a4-fax-pil.tif", "ulimit -f 2048; ", "", kDestinationNotWritten & 0xFF},
      // The limit reached after the first pages were written, in a
      // converter started with the signal ignored or not.
      {"tiff-fax-g4.tif", "ulimit -f 64; ", "", kDestinationNotWritten & 0xFF},
      {"tiff-fax-g4.tif", "trap '' XFSZ; ulimit -f 64; ", "", kDestinationNotWritten & 0xFF},
      // Without the imaging library only BMP files still load.
      {"png-rgb.png", "", "hidden-modules = GDIPLUS.DLL\n", kImageNotConverted & 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.limit);
    WriteSettings(c.settings);
    WriteFileBytes(destination, "the old destination");
    const kqtest::ProcessResult run = RunMervane(Fixture(c.source), destination, c.limit);
    EXPECT_TRUE(run.ExitedWith(c.status)) << run.exit_status << run.err;
    EXPECT_EQ(ReadFileBytes(destination), "the old destination");
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"old.pdf"});
  }
}

// As Windows refuses to overwrite a read-only file, the converter ends
// with the result of a failed write and keeps the file.
TEST_F(ImageRouteRun, ReadOnlyDestinationIsKept) {
  const std::string destination = folder_.Join("old.pdf");
  WriteFileBytes(destination, "the old destination");
  ASSERT_EQ(chmod(destination.c_str(), 0444), 0);
  const kqtest::ProcessResult run = RunMervane(Fixture("tiff-3.tif"), destination);
  EXPECT_TRUE(run.ExitedWith(kDestinationNotWritten & 0xFF)) << run.exit_status << run.err;
  EXPECT_EQ(ReadFileBytes(destination), "the old destination");
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"old.pdf"});
}

TEST_F(ImageRouteRun, BmpConvertsWithoutTheImagingLibrary) {
  WriteSettings("hidden-modules = GDIPLUS.DLL\n");
  const kqtest::ProcessResult run = RunMervane(Fixture("bmp-24.bmp"), folder_.Join("out"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  EXPECT_EQ(CheckWritten("bmp-24", folder_.Join("out.pdf")), "ok\n");
}

}  // namespace
