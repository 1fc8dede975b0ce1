// Whole 300-dpi A4 pages (text, a halftone picture, a logo and a refined
// region) in every organisation: a sequential file, a random-access file, a
// striped page of unknown height, and an embedded stream with its
// dictionaries in global data. Through both module entries, our pixels must
// equal the source page and jbig2dec's.
#include <gtest/gtest.h>

#include "base/memory_manager.h"
#include "base/pdf_memory_file_read.h"
#include "codec/jbig2/jbig2_module.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/page_generator.h"

namespace kqtest {
namespace {

constexpr int kA4Width = 2480, kA4Height = 3508;

TestBitmap ThroughDecodeFile(const ByteVector& file) {
  Jbig2Module module;
  PdfMemoryFileRead* stream = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
  int32_t width = 0, height = 0, pitch = 0;
  uint8_t* page = nullptr;
  const uint32_t decoded = module.DecodeFile(stream, &width, &height, &pitch, &page);
  stream->Release();
  if (!decoded) return TestBitmap();
  TestBitmap result = UnpackRows(page, width, height, pitch, false);
  MemFreeEx(page, 0);
  return result;
}

// Decode's rows are 1 = white: inverted back.
TestBitmap ThroughDecode(const ByteVector& stream, const ByteVector& globals, int width,
                         int height) {
  Jbig2Module module;
  const int pitch = (width + 7) / 8;
  std::vector<uint8_t> rows(size_t(pitch) * size_t(height));
  if (!module.Decode(width, height, stream.data(), uint32_t(stream.size()), globals.data(),
                     uint32_t(globals.size()), rows.data(), pitch))
    return TestBitmap();
  return UnpackRows(rows.data(), width, height, pitch, true);
}

TEST(Jbig2WholePage, EveryOrganisationAgreesWithSourceAndJbig2dec) {
  for (bool huffman : {false, true}) {
    const GeneratedPage page = MixedPage(kA4Width, kA4Height, huffman ? 17 : 5, huffman);
    const std::string kind = huffman ? "Huffman text" : "arithmetic text";
    ASSERT_EQ(page.bottom, kA4Height) << "the last region reaches the bottom";
    struct File {
      const char* name;
      ByteVector bytes;
    };
    const File files[] = {
        {"sequential", SequentialFile(page)},
        {"random access", RandomAccessFile(page)},
        {"striped, height unknown", StripedFile(page)},
    };
    for (const File& file : files) {
      const std::string label = kind + ", " + file.name;
      const Jbig2Outcome ours = DecodeOurs(file.bytes, kJbig2FileWithHeader);
      ASSERT_EQ(ours.result, 0) << label << (ours.errors.empty() ? "" : ": " + ours.errors[0]);
      EXPECT_TRUE(ours.page == page.pixels) << label << ": ours differs from the source";
      EXPECT_TRUE(ThroughDecodeFile(file.bytes) == page.pixels) << label << ": DecodeFile";
      EXPECT_TRUE(Jbig2decFile(file.bytes) == page.pixels) << label << ": jbig2dec differs";
    }
    ByteVector stream, globals;
    EmbeddedStreams(page, &stream, &globals);
    const std::string label = kind + ", embedded with globals";
    EXPECT_TRUE(ThroughDecode(stream, globals, kA4Width, kA4Height) == page.pixels) << label;
    EXPECT_TRUE(Jbig2decEmbedded(stream, globals) == page.pixels) << label << ": jbig2dec";
  }
}

}  // namespace
}  // namespace kqtest
