// Bilevel TIFF frames through 1-bit bitmaps: files of independent producers
// must give their source's pixels, and exactly what the 32-bit decode of the
// same frames gives; any other frame, and any bitmap that does not fit, is
// refused.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec/jpeg_module.h"
#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/bilevel_fixtures.h"
#include "tests/codec/oracle.h"
#include "tests/codec/tiff_test_files.h"
#include "tests/support/largest_request_watcher.h"

namespace {

using kqtest::Bytes;
using kqtest::TiffFrame;

// Reads the tag through libtiff from a temporary copy, because TIFFOpen takes a path. It looks at
// the first directory and gives 0 if the file does not open. The tag must be one that libtiff
// stores as a single 16-bit value, since the library writes through the pointer by the tag's own
// type.
uint16_t TagOf(const Bytes& file, ttag_t tag) {
  kqtest::TempTiffFile temp(file);
  TIFF* tiff = TIFFOpen(temp.path().c_str(), "r");
  uint16_t value = 0;
  // The defaulted read supplies the standard's value for an absent tag, so a file without a fill
  // order counts as most significant bit first.
  if (tiff) TIFFGetFieldDefaulted(tiff, tag, &value);
  if (tiff) TIFFClose(tiff);
  return value;
}

// Every frame is bilevel, gives the ink of `pages` (one per frame) and the
// pixels of the 32-bit decode.
void ExpectPagesOfInk(const Bytes& file, const std::vector<Bytes>& pages, int width, int height) {
  const kqtest::BilevelDecoded bilevel = kqtest::DecodeBilevelWithModule(file);
  const kqtest::ModuleDecoded full = kqtest::DecodeWithModule(file);
  ASSERT_TRUE(bilevel.opened);
  // Has to hold before the loop, which uses one index for the pages and the frames. A failed
  // ASSERT ends this helper but not the calling test, which goes on with its next file.
  ASSERT_EQ(bilevel.frames.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const kqtest::BilevelDecoded::Frame& frame = bilevel.frames[i];
    ASSERT_TRUE(frame.bilevel);
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    // Padding included: the bits past the width are 0.
    EXPECT_TRUE(frame.rows == kqtest::BilevelRowsOf(pages[i], width, height));
    // Empty pixels stand for a failed 32-bit decode; checking that first keeps a failure apart
    // from a difference in pixels.
    ASSERT_FALSE(full.frames[i].pixels.empty());
    // The 1-bit rows are widened to four bytes a pixel, so the two decodes can be compared
    // directly.
    EXPECT_TRUE(kqtest::BilevelRowsAsBgra(frame.rows, width, height) == full.frames[i].pixels);
  }
}

TEST(TiffBilevel, FramesOfIndependentProducersGiveTheirSourceAndThe32BitPixels) {
  // Neither size is a round one: 413 pixels take 52 bytes with 3 bits to spare, and 157 rows leave
  // a short last strip at most strip heights below. Strips of 17 rows, for example, give nine full
  // ones and one of 4.
  const int width = 413, height = 157;
  const Bytes ink = kqtest::TextLikeInk(width, height, 64);
  kqtest::TempDir dir;
  const std::string source = dir.Join("source.pbm");
  kqtest::WriteFileFromBytes(source, kqtest::PbmOf(ink, width, height));
  static const char kPilSave[] = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
for compression in ['group4', 'group3', 'packbits', 'tiff_lzw', 'tiff_adobe_deflate', 'raw']:
    image.save(sys.argv[2] + '/pil-' + compression + '.tif', compression=compression)
)";
  // Has to run before the tiffcp loop, which copies the pil-raw.tif written here. With -c, the
  // script sees the source as argv[1] and the directory as argv[2].
  kqtest::Run("/usr/bin/python3", {"-c", kPilSave, source, dir.path()});
  const std::string plain = dir.Join("pil-raw.tif");
  const std::string tiffcp = "/usr/bin/tiffcp";
  const std::string convert = "/usr/bin/convert";
  struct Copy {
    const char* name;
    std::vector<std::string> options;
  };
  // Strips of a few rows, of one row, and of more rows than the frame.
  const Copy copies[] = {
      {"tiffcp-g4", {"-c", "g4", "-r", "17"}},
      {"tiffcp-g3", {"-c", "g3", "-r", "40"}},
      {"tiffcp-g3-2d", {"-c", "g3:2d:fill", "-r", "1"}},
      {"tiffcp-none", {"-c", "none", "-r", "1000"}},
      {"tiffcp-lzw", {"-c", "lzw", "-r", "7"}},
      {"tiffcp-zip", {"-c", "zip", "-r", "64"}},
      {"tiffcp-packbits", {"-c", "packbits", "-r", "3"}},
      {"tiffcp-g4-lsb", {"-c", "g4", "-f", "lsb2msb", "-r", "50"}},
      {"tiffcp-none-lsb", {"-c", "none", "-f", "lsb2msb", "-r", "9"}},
  };
  // The options come first, then the input and last the output, the order tiffcp expects. Since
  // all copies start from the same uncompressed file, they differ in encoding but not in pixels.
  for (const Copy& copy : copies) {
    std::vector<std::string> arguments = copy.options;
    arguments.push_back(plain);
    arguments.push_back(dir.Join(std::string(copy.name) + ".tif"));
    kqtest::Run(tiffcp, arguments);
  }
  kqtest::Run(convert, {source, "-monochrome", "-compress", "Group4", dir.Join("im-g4.tif")});
  kqtest::Run(convert, {source, "-monochrome", "-define", "tiff:fill-order=lsb", "-compress",
                        "Group4", dir.Join("im-g4-lsb.tif")});
  // Min-is-black stores the opposite bits for the same picture, so this file has to decode to the
  // same ink as the others.
  kqtest::Run(convert, {source, "-monochrome", "-define", "tiff:photometric=min-is-black",
                        "-compress", "LZW", dir.Join("im-lzw-black.tif")});

  // Each name has to match a file written above: pil- with the compression from the script, the
  // names in copies, or the im- outputs of convert.
  const std::vector<std::string> names = {
      "pil-group4", "pil-group3", "pil-packbits",    "pil-tiff_lzw",  "pil-tiff_adobe_deflate",
      "pil-raw",    "tiffcp-g4",  "tiffcp-g3",       "tiffcp-g3-2d",  "tiffcp-none",
      "tiffcp-lzw", "tiffcp-zip", "tiffcp-packbits", "tiffcp-g4-lsb", "tiffcp-none-lsb",
      "im-g4",      "im-g4-lsb",  "im-lzw-black"};
  // Counted from the files themselves, because a producer that ignored an option would otherwise
  // leave one polarity or bit order untested without notice.
  int min_is_white = 0, min_is_black = 0, lsb_first = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes file = kqtest::ReadFileAsBytes(dir.Join(name + ".tif"));
    ASSERT_FALSE(file.empty());
    ExpectPagesOfInk(file, {ink}, width, height);
    const uint16_t photometric = TagOf(file, TIFFTAG_PHOTOMETRIC);
    min_is_white += photometric == PHOTOMETRIC_MINISWHITE;
    min_is_black += photometric == PHOTOMETRIC_MINISBLACK;
    lsb_first += TagOf(file, TIFFTAG_FILLORDER) == FILLORDER_LSB2MSB;
  }
  // The producers wrote both kinds of black and both bit orders.
  EXPECT_GT(min_is_white, 0);
  EXPECT_GT(min_is_black, 0);
  // Three files ask for the reversed bit order, two from tiffcp and one from convert; at least two
  // must really have it.
  EXPECT_GT(lsb_first, 1);
}

TEST(TiffBilevel, PagesOfAMultiPageFileAmongOtherFrames) {
  // At 97 pixels the last byte of a row's data holds a single pixel, so the other 7 bits are
  // padding.
  const int width = 97, height = 61;
  const std::vector<Bytes> pages = {kqtest::TextLikeInk(width, height, 1),
                                    kqtest::TextLikeInk(width, height, 2),
                                    kqtest::TextLikeInk(width, height, 3)};
  kqtest::TempDir dir;
  std::vector<std::string> arguments;
  for (size_t i = 0; i < pages.size(); ++i) {
    arguments.push_back(dir.Join("page" + std::to_string(i) + ".pbm"));
    kqtest::WriteFileFromBytes(arguments.back(), kqtest::PbmOf(pages[i], width, height));
  }
  const std::string fax = dir.Join("fax.tif");
  // The page files already stand in the list in page order, so convert writes them to one TIFF as
  // frames 0, 1 and 2.
  arguments.insert(arguments.end(), {"-monochrome", "-compress", "Group4", fax});
  kqtest::Run("/usr/bin/convert", arguments);
  ExpectPagesOfInk(kqtest::ReadFileAsBytes(fax), pages, width, height);

  // A colour frame between two fax pages keeps its 32-bit decode.
  const std::string colour = dir.Join("colour.tif");
  kqtest::WriteFileFromBytes(
      colour, kqtest::WriteTiff({TiffFrame::Of(3, 8, PHOTOMETRIC_RGB).WithNoise(4)}));
  const std::string mixed = dir.Join("mixed.tif");
  // A comma and a number after a file name pick one directory, counted from 0. The result is fax
  // page 0, the colour frame and fax page 2, so frame 2 is compared with pages[2] and page 1 does
  // not appear.
  kqtest::Run("/usr/bin/tiffcp", {fax + ",0", colour, fax + ",2", mixed});
  const Bytes file = kqtest::ReadFileAsBytes(mixed);
  const kqtest::BilevelDecoded bilevel = kqtest::DecodeBilevelWithModule(file);
  ASSERT_EQ(bilevel.frames.size(), 3u);
  EXPECT_TRUE(bilevel.frames[0].rows == kqtest::BilevelRowsOf(pages[0], width, height));
  EXPECT_FALSE(bilevel.frames[1].bilevel);
  EXPECT_TRUE(bilevel.frames[1].rows.empty());
  EXPECT_TRUE(bilevel.frames[2].rows == kqtest::BilevelRowsOf(pages[2], width, height));
  EXPECT_FALSE(kqtest::DecodeWithModule(file).frames[1].pixels.empty());
}

// Widths about a byte and about a 32-bit row, strips of one row, of a few
// and of more rows than the frame, in the compressions of fax software.
TEST(TiffBilevel, EveryWidthStripAndCompression) {
  // Widths 1 and 7 leave bits over in the first byte, 8 fills it and 9 starts a second. At 33 a
  // row needs 5 bytes in the file but 8 when rounded up to 32 bits, while 64 fits both without
  // padding.
  for (int width : {1, 7, 8, 9, 31, 33, 64}) {
    for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
      for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4,
                                   COMPRESSION_LZW, COMPRESSION_PACKBITS}) {
        for (uint32_t rows_per_strip : {1u, 5u, 1000u}) {
          SCOPED_TRACE("width " + std::to_string(width) + ", photometric " +
                       std::to_string(photometric) + ", compression " +
                       std::to_string(compression) + ", rows " + std::to_string(rows_per_strip));
          // With 5 rows per strip, 19 rows give three full strips and one of 4; with 1 they give
          // 19 strips, and with 1000 a single one.
          const int height = 19;
          const Bytes ink = kqtest::TextLikeInk(width, height, uint32_t(width));
          TiffFrame frame = TiffFrame::Of(1, 1, photometric);
          frame.width = uint32_t(width);
          frame.height = height;
          frame.compression = compression;
          frame.rows_per_strip = rows_per_strip;
          frame.pixels = ink;
          // Min-is-black stores ink as 0.
          if (photometric == PHOTOMETRIC_MINISBLACK) {
            // Whole bytes are inverted, including the bits past the width. At width 9 that turns
            // over 7 padding bits in every row, yet the decoded rows must still have them at 0.
            for (uint8_t& byte : frame.pixels) byte = uint8_t(~byte);
          }
          // The expected page is the ink and not frame.pixels, so both polarities must come out as
          // the same picture.
          ExpectPagesOfInk(kqtest::WriteTiff({frame}), {ink}, width, height);
        }
      }
    }
  }
}

// A 16 × 16 1-bit frame of one strip or tile, with the entries a case
// changes; entries in tag order.
std::vector<kqtest::IfdEntry> BilevelEntries(uint32_t data_at) {
  // There are nine entries, and callers pass CraftedDataOffset(9) to match; a case that appends
  // one has to ask for the offset with 10. The data is 32 bytes because each of the 16 rows takes
  // 2.
  return {{256, 3, 1, 16},      {257, 3, 1, 16}, {258, 3, 1, 1},  {259, 3, 1, 1}, {262, 3, 1, 0},
          {273, 4, 1, data_at}, {277, 3, 1, 1},  {278, 4, 1, 16}, {279, 4, 1, 32}};
}

// One number per case serves two checks: what IsBilevelFrame answers and what Decode returns for a
// 1-bit bitmap. The two must agree, so that a caller can choose the bitmap format from the first.
TEST(TiffBilevel, OnlyBilevelFramesTakeA1BitBitmap) {
  struct Case {
    std::string name;
    Bytes file;
    int bilevel;
  };
  std::vector<Case> cases;
  const auto add = [&cases](const std::string& name, TiffFrame frame, int bilevel) {
    // The noise argument grows with the number of cases so far, which gives each case its own.
    cases.push_back(
        {name, kqtest::WriteTiff({frame.WithNoise(uint32_t(cases.size() + 1))}), bilevel});
  };
  add("min-is-white", TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE), 1);
  add("min-is-black", TiffFrame::Of(1, 1, PHOTOMETRIC_MINISBLACK), 1);
  TiffFrame palette = TiffFrame::Of(1, 1, PHOTOMETRIC_PALETTE);
  palette.color_map = true;
  add("1-bit palette", palette, 0);
  // The photometric value alone would be accepted, as the case before the palette shows; the
  // colour map is what turns the frame down.
  TiffFrame mapped_black = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISBLACK);
  mapped_black.color_map = true;
  add("min-is-black with a colour map", mapped_black, 0);
  // Bottom-left means that the first stored row is the lowest of the picture, so copying rows in
  // file order would turn it upside down.
  TiffFrame flipped = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE);
  flipped.orientation = ORIENTATION_BOTLEFT;
  add("bottom-left", flipped, 0);
  TiffFrame with_alpha = TiffFrame::Of(2, 1, PHOTOMETRIC_MINISBLACK);
  with_alpha.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  add("1-bit grey and alpha", with_alpha, 0);
  add("2-bit grey", TiffFrame::Of(1, 2, PHOTOMETRIC_MINISBLACK), 0);
  add("8-bit grey", TiffFrame::Of(1, 8, PHOTOMETRIC_MINISBLACK), 0);
  add("RGB", TiffFrame::Of(3, 8, PHOTOMETRIC_RGB), 0);

  const uint32_t data_at = kqtest::CraftedDataOffset(9);
  const Bytes strip = kqtest::RandomBytes(32, 7);
  // The unchanged crafted frame must be accepted. That ties the zeros of the crafted strip cases
  // below to the entry each one changes, and not to the way the file is built.
  cases.push_back({"crafted min-is-white", kqtest::CraftedTiff(BilevelEntries(data_at), strip), 1});
  std::vector<kqtest::IfdEntry> unknown = BilevelEntries(data_at);
  // Index 3 is the compression entry. Replacing its value keeps the number of entries, so data_at
  // still holds.
  unknown[3].value = 12345;
  cases.push_back({"unknown compression", kqtest::CraftedTiff(unknown, strip), 0});
  // A tenth entry makes the directory longer and moves the data behind it, hence the new offset.
  // The tag added is above 279, so appending it keeps the order.
  std::vector<kqtest::IfdEntry> separate = BilevelEntries(kqtest::CraftedDataOffset(10));
  separate.push_back({284, 3, 1, PLANARCONFIG_SEPARATE});
  cases.push_back({"planes", kqtest::CraftedTiff(separate, strip), 0});
  std::vector<kqtest::IfdEntry> signed_samples = BilevelEntries(kqtest::CraftedDataOffset(10));
  signed_samples.push_back({339, 3, 1, SAMPLEFORMAT_INT});
  cases.push_back({"signed samples", kqtest::CraftedTiff(signed_samples, strip), 0});
  const uint32_t tile_at = kqtest::CraftedDataOffset(10);
  // Tile entries take the place of the strip ones. A single 16 × 16 tile needs the same 32 bytes
  // as the strip, so the same data serves.
  const std::vector<kqtest::IfdEntry> tiles = {
      {256, 3, 1, 16}, {257, 3, 1, 16}, {258, 3, 1, 1},  {259, 3, 1, 1},       {262, 3, 1, 0},
      {277, 3, 1, 1},  {322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, 1, tile_at}, {325, 4, 1, 32}};
  cases.push_back({"tiles", kqtest::CraftedTiff(tiles, strip), 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::OpenedTiff tiff(c.file);
    int width = 0, height = 0;
    // IsBilevelFrame and Decode take no frame index, so the frame is selected first. The size
    // returned here also makes the bitmap fit, which leaves the kind of frame as the reason for a
    // 0.
    ASSERT_TRUE(tiff.Select(0, &width, &height));
    EXPECT_EQ(tiff.module.IsBilevelFrame(tiff.context), c.bilevel);
    RasterBitmap bitmap;
    ASSERT_NE(bitmap.Allocate(width, height, kFormatBilevel), nullptr);
    EXPECT_EQ(tiff.module.Decode(tiff.context, &bitmap), c.bilevel);
  }
  // A null context is answered with 0, so it need not be ruled out before asking.
  EXPECT_EQ(TiffModule().IsBilevelFrame(nullptr), 0);
}

TEST(TiffBilevel, BitmapsThatDoNotFitAreRefused) {
  // No size is set, so the frame keeps the 37 × 23 of TiffFrame::Of, and the cases below are
  // measured against that.
  const Bytes file = kqtest::WriteTiff({TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE).WithNoise(3)});
  kqtest::OpenedTiff tiff(file);
  int width = 0, height = 0;
  ASSERT_TRUE(tiff.Select(0, &width, &height));
  ASSERT_EQ(tiff.module.IsBilevelFrame(tiff.context), 1);
  struct Case {
    const char* name;
    int width, height, format, pitch;
    uint32_t palette_entry;  // entry 1, when not 0
  } cases[] = {
      {"one column short", 36, 23, kFormatBilevel, 0, 0},
      {"one row more", 37, 24, kFormatBilevel, 0, 0},
      {"padded rows", 37, 23, kFormatBilevel, 12, 0},
      {"own palette", 37, 23, kFormatBilevel, 0, 0xFF00FF00},
      {"1-bit mask", 37, 23, kFormatMask1, 0, 0},
      {"8 bits", 37, 23, kFormat8, 0, 0},
  };
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    // A pitch of 0 leaves the row size to Allocate. A row of 37 pixels needs 5 bytes, or 8 in
    // whole 32-bit units, so the pitch of 12 has the right width and height but rows longer than
    // needed.
    ASSERT_NE(bitmap.Allocate(c.width, c.height, c.format, nullptr, c.pitch), nullptr) << c.name;
    if (c.palette_entry) bitmap.SetPaletteEntry(1, c.palette_entry);
    EXPECT_EQ(tiff.module.Decode(tiff.context, &bitmap), 0) << c.name;
  }
  // The same opened file has now refused every case above, and it must still decode into a bitmap
  // that fits.
  RasterBitmap fitting;
  ASSERT_NE(fitting.AllocateUncleared(37, 23, kFormatBilevel), nullptr);
  EXPECT_EQ(tiff.module.Decode(tiff.context, &fitting), 1);
}

// Data cut short or damaged fails the 1-bit decode where it fails the
// 32-bit one.
TEST(TiffBilevel, StripsThatDoNotDecodeGiveZeroAsInThe32BitDecode) {
  const int width = 203, height = 45;
  const Bytes ink = kqtest::TextLikeInk(width, height, 9);
  std::vector<std::pair<std::string, Bytes>> files;
  for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_CCITTFAX4, COMPRESSION_LZW,
                               COMPRESSION_CCITTFAX3, COMPRESSION_PACKBITS}) {
    TiffFrame frame = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE);
    frame.width = width;
    frame.height = height;
    frame.compression = compression;
    // The 45 rows make strips of 16, 16 and 13, so there are later strips to damage while the
    // start of the data stays intact.
    frame.rows_per_strip = 16;
    frame.pixels = ink;
    const Bytes whole = kqtest::WriteTiff({frame});
    files.emplace_back("whole " + std::to_string(compression), whole);
    // libtiff writes the strips first and the directory behind them: noise
    // over the later strips leaves the directory whole.
    uint32_t directory = 0;
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. Copying them straight
    // into an integer needs the file to be in the host's byte order, which is what libtiff writes
    // by default.
    std::memcpy(&directory, &whole[4], 4);
    Bytes noisy = whole;
    const Bytes noise = kqtest::RandomBytes(directory, compression);
    // Skips the 8-byte header and the first third of the strip data. With the directory at 608
    // there are 600 bytes of strips, and noise covers 208 to 607.
    for (uint32_t i = 8 + (directory - 8) / 3; i < directory; ++i) noisy[i] = noise[i];
    files.emplace_back("noise " + std::to_string(compression), noisy);
  }
  // The entries promise 32 bytes but 20 follow, enough for 10 of the 16 rows.
  files.emplace_back(
      "crafted strip cut short",
      kqtest::CraftedTiff(BilevelEntries(kqtest::CraftedDataOffset(9)), Bytes(20, 0x5A)));
  int failed = 0;
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const kqtest::BilevelDecoded bilevel = kqtest::DecodeBilevelWithModule(file);
    const kqtest::ModuleDecoded full = kqtest::DecodeWithModule(file);
    ASSERT_EQ(bilevel.frames.size(), full.frames.size());
    for (size_t i = 0; i < full.frames.size(); ++i) {
      // A frame that is not taken as bilevel has no 1-bit result to compare.
      if (!bilevel.frames[i].bilevel) continue;
      // Success is compared here, not pixels. Noise in an uncompressed strip is still valid pixel
      // data, so a damaged file need not fail, but both decodes must agree on whether it does.
      EXPECT_EQ(bilevel.frames[i].rows.empty(), full.frames[i].pixels.empty());
      failed += full.frames[i].pixels.empty();
    }
  }
  // Without a minimum of three failures the comparison could pass with every file decoding.
  EXPECT_GT(failed, 2);
}

// A Group 4 frame in one strip, min-is-white as fax files are.
TiffFrame FaxFrame(int width, int height, Bytes ink) {
  TiffFrame frame = TiffFrame::Of(1, 1, PHOTOMETRIC_MINISWHITE);
  frame.width = width;
  frame.height = height;
  frame.compression = COMPRESSION_CCITTFAX4;
  // A single strip for the whole page is what the two damaging helpers below rely on.
  frame.rows_per_strip = height;
  frame.pixels = std::move(ink);
  return frame;
}

// The file with its one strip's byte count halved in the directory.
Bytes WithStripByteCountHalved(Bytes file) {
  uint32_t directory = 0;
  std::memcpy(&directory, &file[4], 4);
  // The directory starts with a 16-bit count, low byte first, so the file has to be little-endian.
  // The entries follow, 12 bytes each, with the tag at 0, the type at 2 and the value at 8.
  const uint16_t entries = uint16_t(file[directory] | file[directory + 1] << 8);
  for (uint32_t at = directory + 2; at < directory + 2 + 12u * entries; at += 12) {
    if ((file[at] | file[at + 1] << 8) != TIFFTAG_STRIPBYTECOUNTS) continue;
    uint32_t count = 0;
    std::memcpy(&count, &file[at + 8], 4);
    // A short value fills just the first two of the four value bytes, so the rest is masked off
    // before halving. A count of 1001 becomes 500, while the strip data itself stays in the file.
    count = file[at + 2] == TIFF_SHORT ? (count & 0xFFFF) / 2 : count / 2;
    std::memcpy(&file[at + 8], &count, 4);
  }
  return file;
}

// The file with its one strip, which libtiff writes between the header and
// the directory, turned to noise from a quarter of its length.
Bytes WithStripNoisyFromAQuarter(Bytes file) {
  uint32_t directory = 0;
  std::memcpy(&directory, &file[4], 4);
  const Bytes noise = kqtest::RandomBytes(directory, 69);
  // With the directory at 808, the strip takes 800 bytes and noise covers 208 to 807. The first
  // quarter stays as written, so decoding starts on good rows.
  for (uint32_t i = 8 + (directory - 8) / 4; i < directory; ++i) file[i] = noise[i];
  return file;
}

// A fax strip cut short, or turned to noise part-way, decodes (in the
// 32-bit decode too), and the decoder stops within it: the rows it never
// reached are white in a min-is-white and in a min-is-black page alike,
// never black, nor what a reused bitmap held before.
TEST(TiffBilevel, RowsADamagedFaxStripLeavesUndecodedAreWhite) {
  const int width = 203, height = 240;
  const Bytes ink = kqtest::TextLikeInk(width, height, 5);
  Bytes inverted = ink;
  for (uint8_t& byte : inverted) byte = uint8_t(~byte);
  // One row without ink serves as the reference for each row compared below; 203 pixels take 26
  // bytes of input.
  const Bytes white = kqtest::BilevelRowsOf(Bytes((width + 7) / 8, 0x00), width, 1);
  for (const uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
    // Paper is 0 in a min-is-white page, 1 in a min-is-black one.
    TiffFrame frame =
        FaxFrame(width, height, photometric == PHOTOMETRIC_MINISWHITE ? ink : inverted);
    frame.photometric = photometric;
    const Bytes whole = kqtest::WriteTiff({frame});
    const struct {
      const char* name;
      Bytes file;
    } cases[] = {{"byte count halved", WithStripByteCountHalved(whole)},
                 {"noise from a quarter", WithStripNoisyFromAQuarter(whole)}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", photometric " + std::to_string(photometric));
      // Confirms that the 32-bit decode accepts the damaged strip, without which the case would be
      // about failure and not about unreached rows.
      ASSERT_FALSE(kqtest::DecodeWithModule(c.file).frames[0].pixels.empty());
      // Declared outside the inner block so that the rows are read after the file has been closed.
      RasterBitmap bitmap;
      {
        kqtest::OpenedTiff tiff(c.file);
        int frame_width = 0, frame_height = 0;
        ASSERT_TRUE(tiff.Select(0, &frame_width, &frame_height));
        ASSERT_NE(bitmap.AllocateUncleared(width, height, kFormatBilevel), nullptr);
        // 0x5A mixes ones and zeros, so a row the decoder left alone cannot pass for white,
        // whichever bit value white has.
        std::memset(bitmap.BufferPointer(), 0x5A, size_t(bitmap.GetPitch()) * height);
        ASSERT_EQ(tiff.module.Decode(tiff.context, &bitmap), 1);
      }
      // The last quarter lies past where decoding stops: white to the
      // width, 0 beyond.
      for (int row = height * 3 / 4; row < height; ++row) {
        const uint8_t* bits = bitmap.RowPointer(row);
        // Compares the full pitch, so the bits and bytes past the width count as well.
        ASSERT_TRUE(Bytes(bits, bits + bitmap.GetPitch()) == white) << "row " << row;
      }
    }
  }
}

// An A4 fax page at 300 dpi, decoded and encoded as the image route does,
// never asks for a block near the 35 MB of its 32-bit frame.
TEST(TiffBilevel, AFaxPageNeverTakesA32BitFrame) {
  const int width = 2480, height = 3508;
  const TiffFrame frame = FaxFrame(width, height, kqtest::TextLikeInk(width, height, 300, 3));
  const Bytes file = kqtest::WriteTiff({frame});
  // Created after the page and its file have been built, so that the memory they took is not
  // measured.
  kqtest::LargestRequestWatcher watcher;
  RasterBitmap bitmap;
  {
    // The inner block closes the file before encoding, so the JPEG is made from the bitmap alone.
    kqtest::OpenedTiff tiff(file);
    int frame_width = 0, frame_height = 0;
    ASSERT_TRUE(tiff.Select(0, &frame_width, &frame_height));
    ASSERT_EQ(tiff.module.IsBilevelFrame(tiff.context), 1);
    ASSERT_NE(bitmap.AllocateUncleared(width, height, kFormatBilevel), nullptr);
    ASSERT_EQ(tiff.module.Decode(tiff.context, &bitmap), 1);
  }
  JpegModule jpeg;
  kqtest::OutBuffer out;
  ASSERT_EQ(jpeg.Encode(&bitmap, &out.data, &out.size, 40), 1);
  const size_t frame_32_bit = size_t(width) * height * 4;
  // The 32-bit frame would be 2480 × 3508 × 4 = 34,799,360 bytes, which puts the limit at
  // 3,479,936. A 1-bit page of about 1.1 million bytes stays well below it, while even one byte
  // per pixel, 8,699,840, would not.
  EXPECT_LT(watcher.largest(), frame_32_bit / 10);
  const Bytes rows(bitmap.BufferPointer(), bitmap.BufferPointer() + bitmap.GetPitch() * height);
  // Checks the pixels too, so the limit cannot be met by losing part of the page. The frame is
  // min-is-white, so its stored pixels are the ink itself.
  EXPECT_TRUE(rows == kqtest::BilevelRowsOf(frame.pixels, width, height));
}

}  // namespace
