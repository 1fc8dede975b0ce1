// Hostile TIFF files: damaged fixtures and crafted directories must fail
// cleanly, in bounded time, without a sanitizer report or a huge request.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/bilevel_fixtures.h"
#include "tests/codec/tiff_test_files.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

using kqtest::Bytes;
using kqtest::TiffFrame;

// The pixels are sized from the layout fields as they stand at this call, 37 × 23 with contiguous
// samples. Seven rows per strip cut the 23 rows into strips of 7, 7, 7 and 2, so the files hold
// several strips and a short last one.
TiffFrame NoiseFrame(uint16_t samples, uint16_t photometric, uint32_t seed) {
  TiffFrame frame = TiffFrame::Of(samples, 8, photometric);
  frame.compression = COMPRESSION_LZW;
  frame.rows_per_strip = 7;
  frame.WithNoise(seed);
  return frame;
}

// Opens, counts and decodes every frame, in bounded requests.
void ExpectSurvives(const Bytes& file, const std::string& what,
                    kqtest::LargestRequestWatcher& watcher) {
  // The reset has to come before the decode, or a large request made for an earlier file would be
  // charged to this one.
  watcher.Reset();
  kqtest::DecodeWithModule(file);
  EXPECT_LE(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest) << what;
}

TEST(TiffHostile, MutantsOfEveryKindOfFile) {
  // A nonzero tile makes the writer ignore rows_per_strip. At 16 × 16 the 37 × 23 frame takes 3
  // tiles across and 2 down, with padding in the right and bottom ones.
  TiffFrame tiled = NoiseFrame(3, PHOTOMETRIC_RGB, 3);
  tiled.tile = 16;
  TiffFrame cmyk = NoiseFrame(4, PHOTOMETRIC_SEPARATED, 4);
  TiffFrame planar_cmyk = NoiseFrame(4, PHOTOMETRIC_SEPARATED, 5);
  planar_cmyk.planar = PLANARCONFIG_SEPARATE;
  planar_cmyk.tile = 16;
  planar_cmyk.WithNoise(5);
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"classic", kqtest::WriteTiff({NoiseFrame(3, PHOTOMETRIC_RGB, 1),
                                     NoiseFrame(1, PHOTOMETRIC_MINISBLACK, 2)})},
      {"BigTIFF", kqtest::WriteTiff({NoiseFrame(3, PHOTOMETRIC_RGB, 6)}, "w8")},
      {"tiled", kqtest::WriteTiff({tiled})},
      {"CMYK", kqtest::WriteTiff({cmyk, planar_cmyk})},
  };
  kqtest::LargestRequestWatcher watcher;
  // The seed is raised before each use, so the four files get 1601 to 1604 and a failing mutant
  // can be made again from its case and description.
  uint64_t seed = 1600;
  for (const auto& [name, file] : cases) {
    // The originals decode whole.
    for (const auto& frame : kqtest::DecodeWithModule(file).frames) {
      // A frame that failed to decode still has an entry, with empty pixels. Without this check a
      // broken original would let its mutants pass while hardly reaching the decoder.
      ASSERT_FALSE(frame.pixels.empty()) << name;
    }
    // The mutation helper works on std::string, so the bytes are converted here and back again for
    // each mutant.
    const std::string original(file.begin(), file.end());
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, ++seed, 400)) {
      ExpectSurvives(Bytes(mutant.bytes.begin(), mutant.bytes.end()),
                     std::string(name) + ": " + mutant.description, watcher);
    }
  }
}

// Mutants of bilevel frames through 1-bit bitmaps: never a crash or a huge
// request, and a frame that the 1-bit decode takes fails where the 32-bit
// decode fails.
TEST(TiffHostile, MutantsOfBilevelFramesThrough1BitBitmaps) {
  std::vector<std::pair<std::string, Bytes>> cases;
  for (uint16_t compression : {COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3, COMPRESSION_LZW,
                               COMPRESSION_PACKBITS, COMPRESSION_NONE}) {
    TiffFrame white = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE);
    white.compression = compression;
    // Strips of 5, 5, 5, 5 and 3 rows for the first frame. The second frame asks for 1000 rows per
    // strip, more than its 23, and so is one strip.
    white.rows_per_strip = 5;
    white.pixels = kqtest::TextLikeInk(int(white.width), int(white.height), compression);
    // Same stored bits with the opposite photometric meaning, so the file exercises both
    // polarities.
    TiffFrame black = white;
    black.photometric = PHOTOMETRIC_MINISBLACK;
    black.rows_per_strip = 1000;
    cases.emplace_back("compression " + std::to_string(compression),
                       kqtest::WriteTiff({white, black}));
  }
  kqtest::LargestRequestWatcher watcher;
  uint64_t seed = 6400;
  for (const auto& [name, file] : cases) {
    for (const auto& frame : kqtest::DecodeBilevelWithModule(file).frames) {
      // Rows stay empty for a frame that is not reported as bilevel, so this also proves that the
      // originals take the 1-bit path.
      ASSERT_FALSE(frame.rows.empty()) << name;
    }
    const std::string original(file.begin(), file.end());
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, ++seed, 400)) {
      const std::string what = name + ": " + mutant.description;
      const Bytes bytes(mutant.bytes.begin(), mutant.bytes.end());
      // The watcher is reset and read around the 1-bit decode alone. The 32-bit decode comes after
      // the check, so its larger bitmap does not count here.
      watcher.Reset();
      const kqtest::BilevelDecoded bilevel = kqtest::DecodeBilevelWithModule(bytes);
      EXPECT_LE(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest) << what;
      const kqtest::ModuleDecoded full = kqtest::DecodeWithModule(bytes);
      // Both helpers add an entry for a frame even when it fails, so index i means the same
      // directory in both lists. The sizes must agree before the loop indexes them together.
      ASSERT_EQ(bilevel.frames.size(), full.frames.size()) << what;
      for (size_t i = 0; i < full.frames.size(); ++i) {
        // The flag is also false when the frame could not be selected. Such frames were never
        // tried as 1-bit, so their empty rows say nothing.
        if (!bilevel.frames[i].bilevel) continue;
        // Success is compared here, not content: either both decodes give data or neither does.
        EXPECT_EQ(bilevel.frames[i].rows.empty(), full.frames[i].pixels.empty()) << what;
      }
    }
  }
}

// A 16 × 16 frame of one strip, with the entries a case changes.
std::vector<kqtest::IfdEntry> Entries(uint32_t width, uint32_t height, uint16_t bits,
                                      uint32_t strip_offset, uint32_t strip_bytes) {
  // Each row is tag, type, count and value, in ascending tag order as TIFF requires. There are
  // nine, and callers pass that number to CraftedDataOffset, so adding an entry here moves the
  // strip. Tag 278 repeats the height, which keeps the frame in one strip.
  return {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, bits},
          {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, strip_offset},
          {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, strip_bytes}};
}

TEST(TiffHostile, CraftedDirectories) {
  // 8 + 2 + 9 × 12 + 4 = 122, the first byte behind the directory.
  const uint32_t data_at = kqtest::CraftedDataOffset(9);
  // 256 bytes are exactly 16 × 16 samples of 8 bits, so the strip itself is sound and the damage
  // lies in the directories.
  const Bytes strip(256, 0x55);
  // Tiled CMYK frame whose tiles claim 65536 × 65536 pixels.
  const std::vector<kqtest::IfdEntry> huge_tiles = {
      {256, 4, 1, 16},    {257, 4, 1, 16},    {258, 3, 1, 8},
      {259, 3, 1, 1},     {262, 3, 1, 5},     {277, 3, 1, 4},
      {322, 4, 1, 65536}, {323, 4, 1, 65536}, {324, 4, 1, kqtest::CraftedDataOffset(10)},
      {325, 4, 1, 1024}};
  std::vector<kqtest::IfdEntry> zero_tiles = huge_tiles;
  // Indexes 6 and 7 are tags 322 and 323, the tile width and length. Reordering huge_tiles would
  // make these edits hit other tags.
  zero_tiles[6].value = zero_tiles[7].value = 0;
  std::vector<kqtest::IfdEntry> large_tiles = huge_tiles;
  // One such tile of four 8-bit samples unpacks to 8192 × 8192 × 4 = 268435456 bytes, for a frame
  // of 256 pixels.
  large_tiles[6].value = large_tiles[7].value = 8192;
  std::vector<kqtest::IfdEntry> large_rgb_tiles = large_tiles;
  // The photometric entry and the samples entry must change together, as RGB has three samples
  // where the CMYK directory has four.
  large_rgb_tiles[4].value = PHOTOMETRIC_RGB;
  large_rgb_tiles[5].value = 3;
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"directory pointing at itself",
       kqtest::CraftedTiff(Entries(16, 16, 8, data_at, 256), strip, 8)},
      {"strip offset past the end", kqtest::CraftedTiff(Entries(16, 16, 8, 1000000, 256), strip)},
      {"strip byte count past the end",
       kqtest::CraftedTiff(Entries(16, 16, 8, data_at, 0x7FFFFFFF), strip)},
      {"2^31 - 1 square",
       kqtest::CraftedTiff(Entries(0x7FFFFFFF, 0x7FFFFFFF, 8, data_at, 256), strip)},
      {"0 bits per sample", kqtest::CraftedTiff(Entries(16, 16, 0, data_at, 256), strip)},
      {"tiles of 65536 × 65536", kqtest::CraftedTiff(huge_tiles, strip)},
      {"tiles of 0 × 0", kqtest::CraftedTiff(zero_tiles, strip)},
      {"CMYK tiles of 8192 × 8192 on 16 × 16 pixels", kqtest::CraftedTiff(large_tiles, strip)},
      {"RGB tiles of 8192 × 8192 on 16 × 16 pixels", kqtest::CraftedTiff(large_rgb_tiles, strip)},
  };
  kqtest::LargestRequestWatcher watcher;
  // What a case returns is left open here; surviving within the request limit is enough. The
  // checks below pin exact results for two of them by index, so the order of the table matters.
  for (const Case& c : cases) ExpectSurvives(c.file, c.name, watcher);

  const kqtest::ModuleDecoded looped = kqtest::DecodeWithModule(cases[0].file);
  // The next-directory offset of 8 leads back to the first directory, which must be counted once
  // and not followed round again.
  EXPECT_EQ(looped.frame_count, 1);

  // A huge frame is still refused by a bitmap that does not fit it.
  kqtest::OpenedTiff tiff(cases[3].file);
  int width = 0, height = 0;
  // A refusal at selection is a good outcome too, so the bitmap check runs just when the frame was
  // accepted.
  if (tiff.Select(0, &width, &height)) {
    RasterBitmap small;
    ASSERT_NE(small.Allocate(16, 16, kFormatArgb32), nullptr);
    EXPECT_EQ(tiff.module.Decode(tiff.context, &small), 0);
  }
}

// A BigTIFF whose first directory lies 2^32 bytes past a real one: the
// 32-bit stream has no such place, and the real one must not be read instead.
TEST(TiffHostile, OffsetsBeyondFourGigabytesAreNotWrapped) {
  const Bytes file = kqtest::WriteTiff({NoiseFrame(3, PHOTOMETRIC_RGB, 9)}, "w8");
  // The unchanged file must open, otherwise the refusal below would prove nothing.
  ASSERT_TRUE(kqtest::DecodeWithModule(file).opened);
  Bytes far = file;
  uint64_t directory = 0;
  // A BigTIFF header keeps the 8-byte offset of its first directory at byte 8.
  std::memcpy(&directory, &far[8], 8);
  // If the directory lay at 2000, the offset becomes 4294969296. Cut to 32 bits that is 2000
  // again, so a reader that wraps would find a valid directory and open the file.
  directory += uint64_t(1) << 32;
  std::memcpy(&far[8], &directory, 8);
  EXPECT_FALSE(kqtest::DecodeWithModule(far).opened);
}

}  // namespace
