// Frames that libtiff's RGBA reader decodes: the module must give exactly
// what that reader gives (top-left, R and B swapped).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/pdf_memory_file_read.h"
#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/tiff_test_files.h"
#include "tests/support/process_runner.h"

namespace {

using kqtest::Bytes;
using kqtest::TiffFrame;

// Compares each frame of the file with libtiff's own decode of the same bytes, not with the pixels
// that went in. That is why lossy compression and odd orientations need no expected values of
// their own.
void ExpectLikeLibtiff(const Bytes& file, int frames) {
  const kqtest::ModuleDecoded decoded = kqtest::DecodeWithModule(file);
  ASSERT_TRUE(decoded.opened);
  // The helper adds one entry per counted frame, so this check also makes the indexing below
  // valid.
  ASSERT_EQ(decoded.frame_count, frames);
  for (int i = 0; i < frames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Bytes expected = kqtest::LibtiffRgba(file, i);
    // A failed libtiff read gives an empty result, and so does a failed module decode. Without
    // this line two failures would compare as equal.
    ASSERT_FALSE(expected.empty());
    // Compared as a bool, so a mismatch reports the trace and not a run of pixel bytes.
    EXPECT_TRUE(decoded.frames[i].pixels == expected);
  }
}

TEST(TiffRead, FramesMatchLibtiffsRgbaReader) {
  struct Case {
    std::string name;
    TiffFrame frame;
  };
  std::vector<Case> cases;
  // Takes the frame by value and fills in its noise last, because the number of bytes depends on
  // samples, bits and planes. Set every layout field before calling it. The seed is the position
  // in the list, starting from 1, so inserting a case changes the noise of those after it.
  const auto add = [&](const std::string& name, TiffFrame frame) {
    cases.push_back({name, frame.WithNoise(uint32_t(cases.size() + 1))});
  };
  add("8-bit RGB", TiffFrame::Of(3, 8, PHOTOMETRIC_RGB));
  TiffFrame associated = TiffFrame::Of(4, 8, PHOTOMETRIC_RGB);
  // RGB photometry accounts for three of the four samples. The extra entry tells libtiff how to
  // treat the fourth, and associated and unassociated alpha lead to different pixels.
  associated.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
  add("associated RGBA", associated);
  TiffFrame unassociated = TiffFrame::Of(4, 8, PHOTOMETRIC_RGB);
  unassociated.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  add("unassociated RGBA", unassociated);
  TiffFrame palette = TiffFrame::Of(1, 8, PHOTOMETRIC_PALETTE);
  // Makes the writer add a colour map of 256 entries, one for each value of an 8-bit sample.
  palette.color_map = true;
  add("palette", palette);
  add("1-bit min-is-white", TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE));
  add("1-bit min-is-black", TiffFrame::Of(1, 1, PHOTOMETRIC_MINISBLACK));
  add("8-bit grey", TiffFrame::Of(1, 8, PHOTOMETRIC_MINISBLACK));
  add("16-bit grey", TiffFrame::Of(1, 16, PHOTOMETRIC_MINISBLACK));
  add("16-bit RGB", TiffFrame::Of(3, 16, PHOTOMETRIC_RGB));
  // JPEG does not give the noise back exactly, but both sides decode the same compressed data, so
  // an exact match can still be asked for.
  for (uint16_t compression :
       {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS, COMPRESSION_JPEG}) {
    TiffFrame compressed = TiffFrame::Of(3, 8, PHOTOMETRIC_RGB);
    compressed.compression = compression;
    add("compression " + std::to_string(compression), compressed);
  }
  TiffFrame g4 = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE);
  // Group 4 is a bilevel scheme, hence the frame of one 1-bit sample.
  g4.compression = COMPRESSION_CCITTFAX4;
  add("G4", g4);
  // (libtiff's RGBA reader refuses uncompressed tiles under 1024 bytes when
  // it reads through procedures rather than a mapped file.)
  TiffFrame tiled = TiffFrame::Of(3, 8, PHOTOMETRIC_RGB);
  tiled.tile = 16;
  // A tile here is 16 × 16 × 3 = 768 bytes, below the 1024 named above. Compression keeps the case
  // out of that refusal.
  tiled.compression = COMPRESSION_LZW;
  add("tiles", tiled);
  for (uint16_t orientation : {ORIENTATION_BOTRIGHT, ORIENTATION_RIGHTTOP, ORIENTATION_LEFTBOT}) {
    TiffFrame oriented = TiffFrame::Of(3, 8, PHOTOMETRIC_RGB);
    oriented.orientation = orientation;
    add("orientation " + std::to_string(orientation), oriented);
  }
  TiffFrame tall_strips = TiffFrame::Of(3, 8, PHOTOMETRIC_RGB);
  // 1000 rows against a height of 23: the strip is declared far taller than the frame, and a
  // reader must stop at the last real row.
  tall_strips.rows_per_strip = 1000;
  add("RowsPerStrip above the height", tall_strips);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLikeLibtiff(kqtest::WriteTiff({c.frame}), 1);
  }
}

TEST(TiffRead, FrameInfoAndDirectoriesJoinedByTiffcp) {
  const std::string tiffcp = kqtest::FindOnPath("tiffcp");
  ASSERT_FALSE(tiffcp.empty()) << "tiffcp (libtiff-tools) is missing";
  kqtest::TempDir dir;
  std::vector<std::string> arguments;
  const TiffFrame frames[] = {TiffFrame::Of(3, 8, PHOTOMETRIC_RGB),
                              TiffFrame::Of(1, 8, PHOTOMETRIC_MINISBLACK),
                              TiffFrame::Of(4, 8, PHOTOMETRIC_RGB)};
  for (size_t i = 0; i < std::size(frames); ++i) {
    TiffFrame frame = frames[i];
    // Widths of 37, 38 and 39 tell the joined frames apart, so a wrong order shows. The width has
    // to change before the noise is drawn, as the noise is sized by it.
    frame.width += uint32_t(i);
    if (frame.samples == 4) frame.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
    const Bytes file = kqtest::WriteTiff({frame.WithNoise(uint32_t(40 + i))});
    // The list serves both as the record of the files written and as the command line for tiffcp.
    arguments.push_back(dir.Join("part" + std::to_string(i) + ".tif"));
    kqtest::WriteFileFromBytes(arguments.back(), file);
  }
  // tiffcp takes its last argument as the destination, so this must be added after the parts. From
  // here on back() names the joined file.
  arguments.push_back(dir.Join("joined.tif"));
  ASSERT_TRUE(kqtest::RunProgram(tiffcp, arguments).ExitedWith(0));
  const Bytes joined = kqtest::ReadFileAsBytes(arguments.back());

  ExpectLikeLibtiff(joined, 3);
  const kqtest::ModuleDecoded decoded = kqtest::DecodeWithModule(joined);
  // Alpha counts as a component, so the RGBA frame reports 4.
  const int n_comps[] = {3, 1, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(decoded.frames[i].width, 37 + i);
    EXPECT_EQ(decoded.frames[i].height, 23);
    EXPECT_EQ(decoded.frames[i].n_comps, n_comps[i]);
  }
}

TEST(TiffRead, BadFilesAndBitmapsAreRefused) {
  TiffModule module;
  const Bytes not_tiff = kqtest::BytesOf("%PDF-1.4 this is not a TIFF file at all");
  EXPECT_FALSE(kqtest::DecodeWithModule(not_tiff).opened);
  EXPECT_FALSE(kqtest::DecodeWithModule(Bytes()).opened);
  // A null reader gives a null context, and destroying a null context must be harmless.
  EXPECT_EQ(module.CreateDecoder(nullptr), nullptr);
  module.DestroyDecoder(nullptr);

  const Bytes file = kqtest::WriteTiff({TiffFrame::Of(3, 8, PHOTOMETRIC_RGB).WithNoise(5)});
  // The test holds this reference itself and releases it at the end, after the context that reads
  // through it is gone.
  FileRead* read = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
  TiffContext* context = module.CreateDecoder(read);
  ASSERT_NE(context, nullptr);
  int width = -1, height = -1, n_comps = -1;
  ASSERT_EQ(module.LoadFrameInfo(context, 0, &width, &height, &n_comps), 1);
  // The file has one frame, so 0 is its sole valid index; one past the end and a negative index
  // must both be refused.
  EXPECT_EQ(module.LoadFrameInfo(context, 1, &width, &height, &n_comps), 0);
  EXPECT_EQ(module.LoadFrameInfo(context, -1, &width, &height, &n_comps), 0);
  {
    // After a frame that could not be selected, decoding must not touch
    // freed state, whatever it gives.
    RasterBitmap bitmap;
    ASSERT_NE(bitmap.Allocate(37, 23, kFormatArgb32), nullptr);
    // The result is left unchecked on purpose. Reaching the next line without a crash or a
    // sanitizer report is the test.
    module.Decode(context, &bitmap);
  }
  // Selects a good frame again, so that the refusals below can come from the bitmap alone.
  ASSERT_EQ(module.LoadFrameInfo(context, 0, &width, &height, &n_comps), 1);
  // A pitch of 0 leaves the choice to the bitmap. The padded case asks for 37 × 4 + 4 = 152 bytes
  // per row where tight rows take 148.
  struct Case {
    const char* name;
    int width, height, format, pitch;
  } cases[] = {
      {"24 bits", 37, 23, kFormat24, 0},
      {"one column short", 36, 23, kFormatArgb32, 0},
      {"one row more", 37, 24, kFormatArgb32, 0},
      {"padded rows", 37, 23, kFormatArgb32, 37 * 4 + 4},
  };
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    // The bitmap itself must be valid, or a 0 from Decode could mean a missing buffer and not a
    // mismatch.
    ASSERT_NE(bitmap.Allocate(c.width, c.height, c.format, nullptr, c.pitch), nullptr) << c.name;
    EXPECT_EQ(module.Decode(context, &bitmap), 0) << c.name;
  }
  EXPECT_EQ(module.Decode(context, nullptr), 0);
  RasterBitmap plain32;
  ASSERT_NE(plain32.Allocate(37, 23, kFormat32), nullptr);
  // The 32-bit format without alpha is accepted too. Coming last, this also shows that the
  // refusals left the context usable.
  EXPECT_EQ(module.Decode(context, &plain32), 1);
  // The context goes before the reader it was created over, the same order as in OpenedTiff.
  module.DestroyDecoder(context);
  read->Release();
}

// A 16 × 16 grey frame of one uncompressed strip of 256 bytes.
std::vector<kqtest::IfdEntry> GreyStripEntries(uint16_t compression, uint32_t strip_offset) {
  // Nine entries again, matching the count given to CraftedDataOffset. The last one claims 256
  // bytes whatever data is appended, and the short-strip case relies on that.
  return {{256, 3, 1, 16},          {257, 3, 1, 16}, {258, 3, 1, 8},
          {259, 3, 1, compression}, {262, 3, 1, 1},  {273, 4, 1, strip_offset},
          {277, 3, 1, 1},           {278, 4, 1, 16}, {279, 4, 1, 256}};
}

TEST(TiffRead, FramesWhoseDataDoesNotDecodeGiveZero) {
  const uint32_t data_at = kqtest::CraftedDataOffset(9);
  const Bytes whole = kqtest::CraftedTiff(GreyStripEntries(1, data_at), Bytes(256, 0x80));
  // A control: the same directory with whole data decodes as libtiff does. The failures below
  // therefore come from the one thing each case changes.
  const kqtest::ModuleDecoded sound = kqtest::DecodeWithModule(whole);
  ASSERT_EQ(sound.frames.size(), 1u);
  EXPECT_TRUE(sound.frames[0].pixels == kqtest::LibtiffRgba(whole, 0));

  // With 100 bytes of data the file ends at 122 + 100 = 222, while the strip claims to run to 378.
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"strip cut short", kqtest::CraftedTiff(GreyStripEntries(1, data_at), Bytes(100, 0x80))},
      {"unknown compression",
       kqtest::CraftedTiff(GreyStripEntries(12345, data_at), Bytes(256, 0x80))},
  };
  for (const Case& c : cases) {
    const kqtest::ModuleDecoded decoded = kqtest::DecodeWithModule(c.file);
    ASSERT_TRUE(decoded.opened) << c.name;
    // Opening and counting read just the directories, so a frame with bad data is still counted.
    // The failure has to show as empty pixels.
    ASSERT_EQ(decoded.frame_count, 1) << c.name;
    EXPECT_TRUE(decoded.frames[0].pixels.empty()) << c.name;
  }
}

// libtiff writes each frame's directory behind its data, so a file cut
// anywhere past its first directory ends its chain at one that cannot be
// read: the frames before it are not a whole file. Every cut gives no frame
// count, or (cut among the last frame's values) all three frames.
TEST(TiffRead, AFileCutShortIsNeverFewerFrames) {
  // Classic TIFF and BigTIFF have different header and directory sizes, so cuts fall in different
  // places.
  for (const char* mode : {"w", "w8"}) {
    SCOPED_TRACE(mode);
    TiffFrame frame = TiffFrame::Of(1, 8, PHOTOMETRIC_MINISBLACK);
    frame.compression = COMPRESSION_LZW;
    // WithNoise fills the frame in place and returns it. The later entries copy the frame and
    // redraw the copy, so the three frames share a layout but not their pixels.
    const Bytes whole = kqtest::WriteTiff(
        {frame.WithNoise(1), TiffFrame(frame).WithNoise(2), TiffFrame(frame).WithNoise(3)}, mode);
    ASSERT_EQ(kqtest::DecodeWithModule(whole).frame_count, 3);
    int uncounted = 0;
    // Eight bytes are a whole classic header but half of a BigTIFF one, so the first cuts of the
    // second mode must already fail to open.
    for (size_t length = 8; length < whole.size(); ++length) {
      const kqtest::ModuleDecoded cut =
          kqtest::DecodeWithModule(Bytes(whole.begin(), whole.begin() + length));
      // A count of 1 or 2 would pass off the intact frames as the whole document, which is the one
      // outcome ruled out.
      EXPECT_TRUE(!cut.opened || cut.frame_count == 0 || cut.frame_count == 3) << length;
      uncounted += cut.opened && cut.frame_count == 0;
    }
    // Without this the loop could pass with no cut file ever opening, and the broken chain would
    // go untested.
    EXPECT_GT(uncounted, 0);
  }
}

}  // namespace
