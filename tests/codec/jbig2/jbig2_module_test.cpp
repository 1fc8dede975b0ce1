// The module's two entries: decoding into a caller's rows (1 = white) and a
// whole file into a new buffer (1 = black).
#include "codec/jbig2/jbig2_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "base/pdf_memory_file_read.h"
#include "codec/codec_module_manager.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"

namespace kqtest {
namespace {

// Nine pixels spill one bit into a second byte, so a row takes 2 bytes and leaves 7 padding bits,
// the ones the mask 0x7F picks out below.
const TestBitmap kImage = MakeTestBitmap(TestPattern::kText, 9, 5, 4);

// Bare segments without a file header, as Decode takes them; the whole-file test puts a FileHeader
// in front.
ByteVector PageStream() { return GenericPageStream(kImage, NominalGeneric(0)); }

TEST(Jbig2Module, CreatedByTheCodecModuleManager) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  ASSERT_TRUE(manager);
  // A non-fatal check, so that Destroy still runs when it fails.
  EXPECT_NE(manager->jbig2_module, nullptr);
  CodecModuleManager::Destroy(manager);
}

TEST(Jbig2Module, DecodeInvertsEveryByteOfOddSizedRows) {
  Jbig2Module module;
  const ByteVector data = PageStream();
  // 9 pixels in rows of 3 bytes: 15 bytes in all, exactly allocated.
  for (int pitch : {2, 3}) {
    const size_t size = size_t(pitch) * 5;
    auto buffer = std::make_unique<uint8_t[]>(size);
    // A byte the decoder leaves alone stays 0xAA, and 0xAA & 0x7F is 0x2A, so it cannot pass for
    // inverted padding.
    std::fill(buffer.get(), buffer.get() + size, 0xAA);
    const uint8_t unused = 0x55;  // global data of size 0 is never read
    ASSERT_EQ(
        module.Decode(9, 5, data.data(), uint32_t(data.size()), &unused, 0, buffer.get(), pitch),
        1u);
    EXPECT_TRUE(UnpackRows(buffer.get(), 9, 5, pitch, true) == kImage);
    // The padding bits, 0 in the decoder's sense, come out 1.
    for (int row = 0; row < 5; row++) EXPECT_EQ(buffer[size_t(row) * pitch + 1] & 0x7F, 0x7F);
    if (pitch == 3) {
      // Byte 14 is row 4 × 3 + 2, the spare byte past the 2 that hold pixels: the inversion covers
      // the whole pitch, not just the bytes in use.
      EXPECT_EQ(buffer[14], 0xFF);
    }
  }
}

TEST(Jbig2Module, DecodeFailures) {
  Jbig2Module module;
  const ByteVector data = PageStream();
  const ByteVector globals = Sequential({Segment(0, 62)});
  uint8_t buffer[10];
  struct Case {
    const char* name;
    int width, height, pitch;
    ByteVector data;
    // 0xAA means the arguments were refused before the buffer was touched; 0x00 means it was
    // cleared, then decoding failed and no inversion followed, which would have given 0xFF.
    uint8_t after;  // what the buffer then holds
  };
  // Nine pixels need 2 bytes, so a pitch of 1 is refused. Skipping 30 bytes drops the page
  // information segment, an 11-byte header and 19 bytes of data, and leaves the region first.
  const Case cases[] = {
      {"width 0", 0, 5, 2, data, 0xAA},
      {"height 0", 9, 0, 2, data, 0xAA},
      {"pitch below the row", 9, 5, 1, data, 0xAA},
      {"empty data", 9, 5, 2, {}, 0x00},
      {"region before the page", 9, 5, 2, ByteVector(data.begin() + 30, data.end()), 0x00},
  };
  for (const Case& c : cases) {
    std::fill(buffer, buffer + 10, 0xAA);
    EXPECT_EQ(module.Decode(c.width, c.height, c.data.data(), uint32_t(c.data.size()), nullptr, 0,
                            buffer, c.pitch),
              0u)
        << c.name;
    EXPECT_EQ(buffer[0], c.after) << c.name;
  }
  // Globals that parse are read first; the page then decodes.
  std::fill(buffer, buffer + 10, 0);
  EXPECT_EQ(module.Decode(9, 5, data.data(), uint32_t(data.size()), globals.data(),
                          uint32_t(globals.size()), buffer, 2),
            1u);
}

// Leaves *page as it was on failure. The buffer belongs to the caller, so its pixels are unpacked
// before it is freed.
uint32_t DecodeFile(Jbig2Module* module, const ByteVector& file, TestBitmap* page) {
  PdfMemoryFileRead* stream = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
  int32_t width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  const uint32_t result = module->DecodeFile(stream, &width, &height, &pitch, &buffer);
  stream->Release();
  if (result) *page = UnpackRows(buffer, width, height, pitch, false);
  MemFreeEx(buffer, 0);
  return result;
}

TEST(Jbig2Module, DecodeFileGivesThePageOrFails) {
  Jbig2Module module;
  const ByteVector body = PageStream();
  ByteVector file = FileHeader(true, 1);
  file.insert(file.end(), body.begin(), body.end());
  TestBitmap page;
  ASSERT_EQ(DecodeFile(&module, file, &page), 1u);
  EXPECT_TRUE(page == kImage);
  ByteVector no_page = FileHeader(true, 1);
  const ByteVector end_of_file = Sequential({Segment(0, 51)});
  no_page.insert(no_page.end(), end_of_file.begin(), end_of_file.end());
  EXPECT_EQ(DecodeFile(&module, no_page, &page), 0u);
  // Pages of no pixels have no buffer: they fail, as in jbig2dec.
  for (const auto& sides : {std::make_pair(0u, 7u), std::make_pair(5u, 0u)}) {
    ByteVector empty_page = FileHeader(true, 1);
    const ByteVector segments = Sequential(PageSegments(sides.first, sides.second, {}));
    empty_page.insert(empty_page.end(), segments.begin(), segments.end());
    EXPECT_EQ(DecodeFile(&module, empty_page, &page), 0u) << sides.first << " × " << sides.second;
  }
  // Seven bytes end inside the 8-byte file signature.
  EXPECT_EQ(DecodeFile(&module, ByteVector(file.begin(), file.begin() + 7), &page), 0u);
  EXPECT_EQ(DecodeFile(&module, {}, &page), 0u);
}

}  // namespace
}  // namespace kqtest
