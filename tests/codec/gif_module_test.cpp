// The GIF decoder against giflib on files from independent writers, and on
// written edge streams; whole input and pieces must agree.
#include <gtest/gtest.h>

#include "codec/codec_module_manager.h"
#include "codec/gif_module.h"
#include "tests/codec/gif_fixtures.h"
#include "tests/codec/gif_test_client.h"
#include "tests/codec/gif_test_writer.h"
#include "tests/codec/giflib_oracle.h"

namespace {

using kqtest::Bytes;
using kqtest::GifDecoded;
using kqtest::GifFrameSpec;
using kqtest::GifSpec;

// Compares one decode with giflib's reading of the same bytes. The ASSERT lines leave only this
// helper, so a caller goes on after a mismatch; giflib failing to read the file throws instead.
void ExpectSameAsGiflib(const GifDecoded& decoded, const Bytes& file) {
  const std::vector<kqtest::GiflibFrame> expected = kqtest::GiflibFrames(file);
  ASSERT_EQ(decoded.info_result, 1) << decoded.error;
  ASSERT_EQ(decoded.frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const kqtest::GiflibFrame& want = expected[i];
    const kqtest::GifFrameDecoded& got = decoded.frames[i];
    ASSERT_EQ(got.result, 1) << got.error;
    EXPECT_EQ(got.rect.left, want.left);
    EXPECT_EQ(got.rect.top, want.top);
    EXPECT_EQ(got.rect.right, want.left + want.width);
    EXPECT_EQ(got.rect.bottom, want.top + want.height);
    EXPECT_EQ(got.interlaced, want.interlaced);
    EXPECT_EQ(got.local_palette, want.local_palette);
    // The decoder counts palette entries and giflib's side holds three bytes an entry, so a frame
    // with no local palette must give 0 on both sides.
    EXPECT_EQ(got.local_palette_count * 3, int32_t(want.local_palette.size()));
    EXPECT_EQ(got.delay, want.delay);
    EXPECT_EQ(got.user_input, want.user_input);
    EXPECT_EQ(got.transparent_index, want.transparent_index);
    EXPECT_EQ(got.disposal, want.disposal);
    // The decoded rows are a map keyed by row number. With equal sizes, a row number outside the
    // frame means another one is absent, and at() below throws for it.
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (size_t row = 0; row < want.rows.size(); row++) {
      EXPECT_EQ(got.rows.at(int32_t(row)), want.rows[row]) << "row " << row;
    }
    // The rows on both sides are already sorted into picture order, so the order in which the
    // decoder delivered them needs its own check.
    if (want.interlaced) {
      const std::vector<int> order = kqtest::InterlacedRowOrder(want.height);
      EXPECT_EQ(got.row_order, std::vector<int32_t>(order.begin(), order.end()));
    }
  }
}

TEST(GifModule, FilesFromIndependentWritersMatchGiflib) {
  for (const kqtest::NamedFile& file : kqtest::IndependentGifFiles()) {
    SCOPED_TRACE(file.name);
    const GifDecoded whole = kqtest::DecodeGif(file.bytes);
    ExpectSameAsGiflib(whole, file.bytes);
    // One byte at a time makes the input run out inside every multi-byte field, and seven puts the
    // breaks at shifting places. The whole-file decode has been held against giflib above, so the
    // pieces are compared with it alone.
    for (size_t piece : {1, 7}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      kqtest::GifDecodeOptions options;
      options.piece = piece;
      const GifDecoded fed = kqtest::DecodeGif(file.bytes, options);
      ASSERT_EQ(fed.frames.size(), whole.frames.size());
      for (size_t i = 0; i < whole.frames.size(); i++) {
        EXPECT_EQ(fed.frames[i].rows, whole.frames[i].rows);
        EXPECT_EQ(fed.frames[i].row_order, whole.frames[i].row_order);
        // The position is an offset in the file and not in the current piece, so it must not
        // change with the piece size.
        EXPECT_EQ(fed.frames[i].data_position, whole.frames[i].data_position);
      }
    }
  }
}

TEST(GifModule, HeaderAndUnkeptPalettes) {
  GifSpec spec;
  spec.width = 3;
  spec.height = 2;
  // One bit gives two entries, which the writer's formula makes (0, 0, 255) and (40, 20, 254): the
  // six bytes expected below.
  spec.palette_bits = 1;
  spec.frames = {{0, 0, 3, 2, false, 2, kqtest::GifLzwEncode(Bytes(6, 1), 2), {}}};
  Bytes file = kqtest::WriteGif(spec);
  // Offset 11 follows the signature (0 to 5), width (6, 7), height (8, 9) and flags (10). The
  // writer puts 0 there. Index 5 lies outside the two-entry palette, and the header must still
  // report it as stored.
  file[11] = 5;  // background index
  kqtest::GifDecodeOptions options;
  options.keep_palettes = false;
  const GifDecoded decoded = kqtest::DecodeGif(file, options);
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.background_index, 5);
  EXPECT_EQ(decoded.global_palette, (Bytes{0, 0, 255, 40, 20, 254}));
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].rows.at(1), Bytes(3, 1));
  // The data position is the first sub-block behind the code size byte.
  EXPECT_EQ(decoded.frames[0].data_position, 6u + 7 + 6 + 10 + 1);

  // A local palette the caller does not keep reaches the frame as null.
  const std::vector<kqtest::NamedFile>& files = kqtest::IndependentGifFiles();
  // Frame 1 of this animated file has a palette of its own. With no palette callback set, the
  // entry count still arrives, but there is no buffer to hold the colours.
  const GifDecoded unkept = kqtest::DecodeGif(files[1].bytes, options);
  ASSERT_EQ(unkept.frames.size(), 3u);
  EXPECT_GT(unkept.frames[1].local_palette_count, 0);
  EXPECT_TRUE(unkept.frames[1].local_palette.empty());
}

Bytes Codes(std::vector<std::pair<uint32_t, uint32_t>> codes) { return kqtest::PackGifCodes(codes); }

// The frame covers the whole screen and the global palette keeps its default four entries. The
// code size is only declared here: it has to match the root size the data was encoded with, unless
// a case wants them to differ.
GifSpec OneFrame(uint16_t width, uint16_t height, Bytes data, uint8_t code_size = 2,
                 bool interlaced = false) {
  GifSpec spec;
  spec.width = width;
  spec.height = height;
  spec.frames = {{0, 0, width, height, interlaced, code_size, std::move(data), {}}};
  return spec;
}

TEST(GifModule, EdgeStreams) {
  // Row r of a ramp holds r + i; after decoding, row number n must hold the
  // values of the stored row that belongs there.
  struct Case {
    const char* name;
    Bytes file;
    const char* error;               // null: every frame decodes
    std::vector<int32_t> row_order;  // checked when given
  };
  // The encoder receives the ramp in stored order, so the k-th stored row starts with k % 4
  // wherever interlacing places it in the picture.
  auto interlaced = [](uint16_t height) {
    return kqtest::WriteGif(OneFrame(
        2, height, kqtest::GifLzwEncode(kqtest::IndexRamp(2, height, 4), 2), 2, true));
  };
  // Eight-bit roots leave 4096 - 258 = 3838 free table entries, and 40000 random pixels use them
  // up long before the data ends. Indices can reach 255, hence the palette of 256 entries.
  const Bytes big_ramp = kqtest::RandomBytes(200 * 200, 29);
  GifSpec full_table = OneFrame(200, 200, kqtest::GifLzwEncode(big_ramp, 8), 8);
  full_table.palette_bits = 8;
  GifSpec wide_frame = OneFrame(4, 2, kqtest::GifLzwEncode(Bytes(8, 0), 2));
  // Left 1 plus width 4 ends at column 5 on a screen 4 wide.
  wide_frame.frames[0].left = 1;
  GifSpec zero_width = OneFrame(4, 2, Bytes());
  zero_width.frames[0].width = 0;
  // Both heights are 0, so the frame still fits its screen and the refusal has to come from the
  // screen size itself.
  GifSpec zero_screen = OneFrame(4, 2, kqtest::GifLzwEncode(Bytes(8, 0), 2));
  zero_screen.height = 0;
  zero_screen.frames[0].height = 0;
  // The data is valid for two-bit roots. Only the declared size varies, so the expected error must
  // come from that byte and not from the codes.
  auto with_code_size = [](uint8_t size) {
    return kqtest::WriteGif(OneFrame(2, 1, kqtest::GifLzwEncode(Bytes(2, 0), 2), size));
  };
  GifSpec gif87 = OneFrame(2, 1, kqtest::GifLzwEncode(Bytes(2, 0), 2));
  gif87.signature = "GIF87a";
  // Copied from the accepted file, so the signature is the only difference between the two.
  GifSpec gif90 = gif87;
  gif90.signature = "GIF90a";
  // With two-bit roots, 4 is the clear code, 5 the end code and 6 the first free entry. After 4
  // and 1 the next code may be at most 6, so 7 is refused. With eight-bit roots the first free
  // entry is 258, and right after a clear only a root can follow, so 260 is refused. The stream 4,
  // 1, 1 yields both pixels of its 2 × 1 frame and must still fail, as the end code is absent.
  const Case cases[] = {
      {"GIF87a", kqtest::WriteGif(gif87), nullptr, {0}},
      {"GIF90a", kqtest::WriteGif(gif90), "Not A Gif Image", {}},
      {"ten interlaced rows", interlaced(10), nullptr, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {"one interlaced row", interlaced(1), nullptr, {0}},
      {"two interlaced rows", interlaced(2), nullptr, {0, 1}},
      {"three interlaced rows", interlaced(3), nullptr, {0, 2, 1}},
      {"four interlaced rows", interlaced(4), nullptr, {0, 2, 1, 3}},
      {"a full table without clear", kqtest::WriteGif(full_table), nullptr, {}},
      {"a frame beyond the screen", kqtest::WriteGif(wide_frame),
       "Image Data Out Of LSD, The File May Be Corrupt", {}},
      {"a screen without height", kqtest::WriteGif(zero_screen), "No Image Header Info", {}},
      {"first code 260 after a clear",
       kqtest::WriteGif(OneFrame(4, 1, Codes({{256, 9}, {1, 9}, {256, 9}, {260, 9}, {257, 9}}), 8)),
       "Decode Error, Out Of Range", {}},
      {"first code at the clear code's end code + 2",
       kqtest::WriteGif(OneFrame(4, 1, Codes({{6, 3}, {5, 3}}), 2)), "Decode Error, Out Of Range",
       {}},
      {"a code beyond the next one",
       kqtest::WriteGif(OneFrame(4, 1, Codes({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), 2)),
       "Decode Error, Out Of Range", {}},
      {"minimum code size 0", with_code_size(0), "Code Length Out Of Range", {}},
      {"minimum code size 12", with_code_size(12), "Code Length Out Of Range", {}},
      {"minimum code size 13", with_code_size(13), "Code Length Out Of Range", {}},
      {"minimum code size 255", with_code_size(255), "Code Length Out Of Range", {}},
      {"a zero-width frame", kqtest::WriteGif(zero_width), nullptr, {}},
      {"no end code", kqtest::WriteGif(OneFrame(2, 1, Codes({{4, 3}, {1, 3}, {1, 3}}), 2)),
       "Decode Image Data Error", {}},
      {"a bad block introducer",
       [] {
         Bytes file = kqtest::WriteGif(OneFrame(2, 1, kqtest::GifLzwEncode(Bytes(2, 0), 2)));
         // The last byte written is the trailer, so the walk passes the complete frame before it
         // meets the unknown introducer.
         file.back() = '?';
         return file;
       }(),
       "The Gif File Is Corrupt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GifDecoded decoded = kqtest::DecodeGif(c.file);
    // When the header or the walk fails there are no frames, and this error stands. Otherwise a
    // failed frame replaces it, the last one winning.
    std::string error = decoded.error;
    bool all_done = decoded.info_result == 1;
    for (const auto& frame : decoded.frames) {
      if (frame.result != 1) {
        all_done = false;
        error = frame.error;
      }
    }
    if (!c.error) {
      EXPECT_TRUE(all_done) << error;
    } else {
      EXPECT_FALSE(all_done);
      EXPECT_EQ(error, c.error);
    }
    if (!c.row_order.empty()) {
      ASSERT_EQ(decoded.frames.size(), 1u);
      const kqtest::GifFrameDecoded& frame = decoded.frames[0];
      EXPECT_EQ(frame.row_order, c.row_order);
      // Stored row k (values k + i) lands at row_order[k].
      for (size_t k = 0; k < c.row_order.size(); k++) {
        // A ramp row starts with its own number modulo 4. In the ten-row case stored row 4 holds 0
        // first and must appear as picture row 6.
        EXPECT_EQ(frame.rows.at(c.row_order[k])[0], k % 4) << "stored row " << k;
      }
    }
  }
  // The full table keeps decoding with the entries it has.
  const GifDecoded full = kqtest::DecodeGif(kqtest::WriteGif(full_table));
  ASSERT_EQ(full.frames.size(), 1u);
  Bytes rows;
  // The map iterates by row number, so the rows join from top to bottom whatever order they
  // arrived in.
  for (const auto& [number, row] : full.frames[0].rows) rows.insert(rows.end(), row.begin(), row.end());
  EXPECT_EQ(rows, big_ramp);
  const GifDecoded zero = kqtest::DecodeGif(kqtest::WriteGif(zero_width));
  ASSERT_EQ(zero.frames.size(), 1u);
  // The frame counts as decoded, yet neither the frame callback nor the row callback runs for it.
  EXPECT_FALSE(zero.frames[0].announced);
  EXPECT_TRUE(zero.frames[0].rows.empty());
}

// A frame callback that returns 0 must stop the frame with an error. The second half calls the
// module directly, because DecodeGif asks only for frames within the count.
TEST(GifModule, RefusedFrameAndMissingFrame) {
  const Bytes file = kqtest::WriteGif(OneFrame(2, 1, kqtest::GifLzwEncode(Bytes(2, 0), 2)));
  kqtest::GifDecodeOptions options;
  options.refuse_frames = true;
  const GifDecoded refused = kqtest::DecodeGif(file, options);
  ASSERT_EQ(refused.frames.size(), 1u);
  EXPECT_EQ(refused.frames[0].result, 0);
  EXPECT_EQ(refused.frames[0].error, "Error Read Record Position Data");

  GifModule module;
  // The whole file is handed over in one piece, so the input window starts at offset 0.
  module.position_callback = [](void*, uint32_t* position) { *position = 0; };
  module.frame_callback = [](void*, uint32_t, const IntRect&, int32_t, const uint8_t*, int32_t,
                             int32_t, int32_t, int32_t, bool) { return 1; };
  module.row_callback = [](void*, int32_t, const uint8_t*) {};
  GifDecoder* context = module.Start(nullptr);
  ASSERT_NE(context, nullptr);
  module.Input(context, file.data(), uint32_t(file.size()));
  int32_t count = 0;
  // The block walk is requested without a ReadHeader call before it and must still find the frame.
  EXPECT_EQ(module.LoadFrameInfo(context, &count), 1);
  EXPECT_EQ(count, 1);
  // With one frame only index 0 is valid; the number just past the end and a negative one both
  // have to return 0.
  EXPECT_EQ(module.LoadFrame(context, 1), 0);
  EXPECT_EQ(module.LoadFrame(context, -1), 0);
  module.Finish(context);
}

// Callbacks are added step by step: none, then position and frame, then row as well. Only the last
// state may yield a context, with the palette callback still unset.
TEST(GifModule, StartNeedsAllButThePaletteCallback) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  GifModule* module = manager->gif_module;
  EXPECT_EQ(module->Start(nullptr), nullptr);
  module->position_callback = [](void*, uint32_t*) {};
  module->frame_callback = [](void*, uint32_t, const IntRect&, int32_t, const uint8_t*, int32_t,
                              int32_t, int32_t, int32_t, bool) { return 1; };
  EXPECT_EQ(module->Start(nullptr), nullptr);
  module->row_callback = [](void*, int32_t, const uint8_t*) {};
  GifDecoder* context = module->Start(nullptr);
  EXPECT_NE(context, nullptr);
  // The module is reached through the manager, so the context is finished while the manager still
  // exists.
  module->Finish(context);
  CodecModuleManager::Destroy(manager);
}

}  // namespace
