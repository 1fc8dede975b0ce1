// Hostile image files through every entry of the PNG, GIF and BMP modules:
// seeded mutants of each fixture kind, whole and fed in pieces, and headers
// that claim huge images. Under ASan and UBSan nothing may be reported, and
// no request may pass 128 MiB.
#include <gtest/gtest.h>

#include <climits>
#include <zlib.h>

#include "codec/png_decoder.h"
#include "codec/png_module.h"
#include "tests/codec/bmp_test_client.h"
#include "tests/codec/bmp_test_writer.h"
#include "tests/codec/gif_fixtures.h"
#include "tests/codec/gif_test_client.h"
#include "tests/codec/gif_test_writer.h"
#include "tests/codec/png_fixtures.h"
#include "tests/codec/png_test_util.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

using kqtest::Bytes;
using kqtest::LargestRequestWatcher;

constexpr size_t kMutantsPerFixture = 400;

std::vector<Bytes> MutantsOf(const Bytes& original, uint64_t seed) {
  std::vector<Bytes> mutants;
  for (const kqtest::Mutant& mutant :
       kqtest::MakeMutants(std::string(original.begin(), original.end()), seed, kMutantsPerFixture)) {
    mutants.emplace_back(mutant.bytes.begin(), mutant.bytes.end());
  }
  return mutants;
}

std::vector<Bytes> BmpFixtures() {
  using kqtest::BmpSpec;
  using kqtest::StoreRows;
  // Five indices a row, none above 3, so that they fit the four-colour palette of specs[1].
  const kqtest::PixelRows indices = {{1, 0, 3, 2, 1}, {0, 3, 2, 1, 0}, {2, 2, 1, 1, 3}};
  const kqtest::PixelRows words = {{0x7C00, 0x03E0, 0x001F}, {0xFFFF, 0, 0x4210}};
  std::vector<BmpSpec> specs(7);
  specs[0] = {12, 5, 3, 1, 1, 0, 0, {0, 0xFFFFFF}, {}, StoreRows({{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {1, 1, 0, 0, 1}}, 1, false)};
  // The negative height means rows stored top down, and the palette has 4 colours where 4 bits
  // allow 16.
  specs[1] = {40, 5, -3, 4, 1, 0, 4, {1, 2, 3, 4}, {}, StoreRows(indices, 4, true)};
  specs[2] = {124, 5, 3, 8, 1, 0, 0, std::vector<uint32_t>(256, 5), {}, StoreRows(indices, 8, false)};
  // Compression 3 brings its own channel masks, here 5, 6 and 5 bits wide.
  specs[3] = {40, 3, 2, 16, 1, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, StoreRows(words, 16, false)};
  // Masks of 12, 10 and 10 bits: each channel is wider than a byte and has to be scaled down.
  specs[4] = {40, 3, 2, 32, 1, 3, 0, {}, {0xFFF00000, 0x000FFC00, 0x3FF}, StoreRows({{1, 2, 3}, {4, 5, 6}}, 32, false)};
  // RLE8, 6 × 4. A run of 3 and three literal bytes with a pad byte fill the first row. A run of 2
  // and a delta of 2 right, 1 row on lead to a second run of 2, then come an end of line, a full
  // run of 6 and the end code.
  specs[5] = {40, 6, 4, 8, 1, 1, 0, std::vector<uint32_t>(256, 9), {},
              {3, 0x11, 0, 3, 0x21, 0x22, 0x23, 0, 0, 0, 2, 5, 0, 2, 2, 1, 2, 9, 0, 0, 6, 7, 0, 1}};
  // RLE4 packs two pixels in a byte: the literal run of 3 takes two bytes, an even count, so no
  // pad byte follows.
  specs[6] = {40, 9, 2, 4, 1, 2, 0, std::vector<uint32_t>(16, 9), {},
              {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 13, 0xAB, 0, 1}};
  std::vector<Bytes> files;
  for (const BmpSpec& spec : specs) files.push_back(kqtest::WriteBmp(spec));
  // 4 pixels of 3 bytes make 12, a multiple of 4, so the rows need no padding and 2 × 12 = 24
  // bytes suffice.
  files.push_back(kqtest::WriteBmp({40, 4, 2, 24, 1, 0, 0, {}, {}, Bytes(24, 0x5A)}));
  return files;
}

TEST(BmpHostile, MutantsFailCleanly) {
  LargestRequestWatcher requests;
  uint64_t seed = 1;
  for (const Bytes& fixture : BmpFixtures()) {
    for (const Bytes& mutant : MutantsOf(fixture, seed++)) {
      for (size_t piece : {size_t(0), size_t(7)}) {
        // Reset for each decode, so that the largest request belongs to this mutant and piece
        // size.
        requests.Reset();
        // The result is ignored: a mutant may decode or fail, as long as its memory requests stay
        // bounded.
        kqtest::DecodeBmp(mutant, piece, false, false);
        ASSERT_LE(requests.largest(), LargestRequestWatcher::kHugeRequest) << "seed " << seed;
      }
    }
  }
}

TEST(BmpHostile, HugeAndOddSizes) {
  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    uint16_t bpp;
    uint32_t compression;
    Bytes pixels;
    int load_result;
    size_t rows;
  };
  // Two deltas of 255 rows lead from row 0 to row 510, and rows 0 to 510 make 511. Where the data
  // holds one row, 4 pixels of 3 bytes use up the 12 bytes, hence 1 row and the result 2.
  const Case cases[] = {
      {"width 2^31 - 1 at 32 bits", INT_MAX, 1, 32, 0, Bytes(16), 0, 0},
      {"width 2^31 - 1 at 1 bit (a row of bytes past the limit)", INT_MAX, 1, 1, 0, Bytes(16), 0, 0},
      {"height 0", 4, 0, 24, 0, Bytes(), 1, 0},
      {"height -2^31", 4, INT_MIN, 24, 0, Bytes(16), 0, 0},
      {"height 2^31 - 1 with one row of data", 4, INT_MAX, 24, 0, Bytes(12), 2, 1},
      {"RLE8 run past the row", 4, 2, 8, 1, {200, 1, 0, 1}, 0, 0},
      {"RLE8 delta past the image", 4, 2, 8, 1, {0, 2, 0, 200, 0, 1}, 0, 0},
      {"RLE8 deltas across many rows", 4, 100000, 8, 1, {0, 2, 1, 255, 0, 2, 1, 255, 0, 1}, 1, 511},
      {"RLE8 blank rows of 64 MiB", 1 << 26, 100000, 8, 1,
       [] {
         Bytes codes(2 * 5000, 0);  // 5000 ends of line
         // From row 5000 the delta goes 255 rows on to 5255, so 5256 rows are expected; each is
         // 2^26 bytes wide, half of 128 MiB.
         codes.insert(codes.end(), {0, 2, 0, 255, 0, 1});
         return codes;
       }(),
       1, 5256},
      {"RLE4 absolute run past the row", 4, 2, 4, 2,
       [] {
         // 200 pixels at two a byte need 100 bytes. They are all present, so it is the row width
         // of 4 that the run breaks, not the end of the data.
         Bytes codes = {0, 200};
         codes.resize(2 + 100, 0x12);
         return codes;
       }(),
       0, 0},
      {"RLE4 delta past the row", 4, 2, 4, 2, {0, 2, 255, 0, 0, 1}, 0, 0},
  };
  LargestRequestWatcher requests;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::BmpSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.bpp = c.bpp;
    spec.compression = c.compression;
    if (c.bpp <= 8) spec.palette.assign(size_t(1) << c.bpp, 0);
    spec.pixels = c.pixels;
    requests.Reset();
    const kqtest::BmpDecoded decoded = kqtest::DecodeBmp(kqtest::WriteBmp(spec), 0, false, false);
    // When the header result is not 1 it is the one compared, so a single expected value covers
    // both stages.
    EXPECT_EQ(decoded.header_result == 1 ? decoded.load_result : decoded.header_result,
              c.load_result)
        << decoded.error;
    EXPECT_EQ(decoded.row_order.size(), c.rows);
    EXPECT_LE(requests.largest(), LargestRequestWatcher::kHugeRequest);
  }
}

std::vector<Bytes> GifFixtures() {
  std::vector<Bytes> files;
  for (const kqtest::NamedFile& file : kqtest::IndependentGifFiles()) files.push_back(file.bytes);
  kqtest::GifSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.palette_bits = 8;
  // The first frame lies inside the 40 × 30 canvas, and its 30 × 20 pixels need 600 indices. The
  // second fills the canvas with eight colours, which 3 bits hold.
  spec.frames = {{2, 3, 30, 20, true, 8, kqtest::GifLzwEncode(kqtest::RandomBytes(600, 4), 8), {}},
                 {0, 0, 40, 30, false, 3, kqtest::GifLzwEncode(kqtest::IndexRamp(40, 30, 8), 3), {}}};
  files.push_back(kqtest::WriteGif(spec));
  return files;
}

TEST(GifHostile, MutantsFailCleanly) {
  LargestRequestWatcher requests;
  uint64_t seed = 100;
  for (const Bytes& fixture : GifFixtures()) {
    for (const Bytes& mutant : MutantsOf(fixture, seed++)) {
      for (size_t piece : {size_t(0), size_t(7)}) {
        kqtest::GifDecodeOptions options;
        options.piece = piece;
        options.keep_rows = false;
        requests.Reset();
        kqtest::DecodeGif(mutant, options);
        ASSERT_LE(requests.largest(), LargestRequestWatcher::kHugeRequest) << "seed " << seed;
      }
    }
  }
}

// The client pointer is the row buffer itself, so each row overwrites the one before.
uint8_t* RowBuffer(void* client, int32_t) { return static_cast<uint8_t*>(client); }
void RowDone(void*, int32_t, int32_t) {}

// Every entry of the module over one file: whole images with and without
// transforms, rows in and out of order, and progressive pieces.
void ThroughEveryEntry(PngModule& module, const Bytes& file) {
  for (uint32_t transforms : {0u, uint32_t(kqtest::kExpand | kqtest::kStrip16 | kqtest::kBgr |
                                          kqtest::kTrnsToAlpha)}) {
    kqtest::ReadPngImage(module, file, transforms);
  }
  // May be null for a damaged file; the condition below and delete both allow that.
  PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
  if (decoder && decoder->GetRowBytes() <= 1 << 20) {
    Bytes row(decoder->GetRowBytes());
    const int lines = std::min(decoder->GetHeight(), 64);
    for (int line = 0; line < lines; line += 3) decoder->GetRow(0, line, row.data());
    decoder->GetRow(decoder->GetPasses() - 1, 1, row.data());
    decoder->GetRow(0, 0, row.data());
  }
  delete decoder;
  // Rows of up to 1 MiB; wider rows are refused by the header callback.
  static Bytes row_buffer(size_t(1) << 20);
  // At four bytes a pixel, 2^18 pixels fill the 1 MiB buffer exactly; returning 0 refuses wider
  // images.
  module.header_callback = [](void*, int32_t width, int32_t, int32_t, int32_t, int32_t*,
                              double*) { return width <= (1 << 18) ? 1 : 0; };
  module.row_buffer_callback = RowBuffer;
  module.row_done_callback = RowDone;
  PngProgressiveDecoder* context = module.Start(row_buffer.data());
  // A 100-byte file goes in as 64 and 36 bytes. Finish is called even when Input fails and ends
  // the loop early.
  for (size_t at = 0; at < file.size(); at += 64) {
    if (!module.Input(context, file.data() + at, uint32_t(std::min<size_t>(64, file.size() - at)))) break;
  }
  module.Finish(context);
}

TEST(PngHostile, MutantsFailCleanly) {
  // One module serves all mutants, so an error in one must not spoil the next.
  PngModule module;
  LargestRequestWatcher requests;
  uint64_t seed = 200;
  for (const kqtest::PngFixture& fixture : kqtest::PngFixtures()) {
    for (const Bytes& mutant : MutantsOf(fixture.file, seed++)) {
      requests.Reset();
      ThroughEveryEntry(module, mutant);
      ASSERT_LE(requests.largest(), LargestRequestWatcher::kHugeRequest)
          << fixture.name << ", seed " << seed;
    }
  }
}

void PutChunk(Bytes& file, const char* type, const Bytes& data) {
  const uint32_t length = uint32_t(data.size());
  file.insert(file.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  // PNG's checksum covers the type and the data but not the length.
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
  file.insert(file.end(), body.begin(), body.end());
  file.insert(file.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

TEST(PngHostile, HeaderClaimingAHugeImage) {
  // 100000 × 100000 RGBA, with one compressed row of data.
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 0x000186A0 is 100000; a depth of 8 with colour type 6 means four bytes a pixel.
  PutChunk(file, "IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0});
  // One filter byte and 100000 × 4 bytes of pixels.
  Bytes row(400001);
  // compressBound gives the worst case; compress then sets the real size, and the buffer is cut to
  // it so that no stray bytes enter the chunk.
  uLongf packed_size = compressBound(uLong(row.size()));
  Bytes packed(packed_size);
  compress(packed.data(), &packed_size, row.data(), uLong(row.size()));
  packed.resize(packed_size);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  PngModule module;
  LargestRequestWatcher requests;
  PngDecoder* decoder = module.CreateDecoderFromMemory(file.data(), uint32_t(file.size()));
  ASSERT_NE(decoder, nullptr) << module.GetLastError();
  // The whole image would need 40 GB, while one row needs 400000 bytes, so reading by rows still
  // works below.
  EXPECT_EQ(decoder->ReadImage(), nullptr);
  EXPECT_STREQ(module.GetLastError(), "Not Enough Memory");
  Bytes buffer(decoder->GetRowBytes());
  EXPECT_EQ(decoder->GetRow(0, 0, buffer.data()), 1);
  // The data ends after row 0, so the next row fails, and so does the last.
  EXPECT_EQ(decoder->GetRow(0, 1, buffer.data()), 0);
  EXPECT_EQ(decoder->GetRow(0, 99999, buffer.data()), 0);
  delete decoder;
  ThroughEveryEntry(module, file);
  EXPECT_LE(requests.largest(), LargestRequestWatcher::kHugeRequest);
}

}  // namespace
