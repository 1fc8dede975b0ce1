#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/pdf_stdio_file_write.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Write(PdfStdioFileWrite* writer, const std::string& text) {
  return writer->WriteBlock(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(FileWrite, BlocksReachTheFileWithOrWithoutClose) {
  kqtest::TempDir dir;
  for (const bool close_first : {true, false}) {
    SCOPED_TRACE(close_first ? "closed, then released" : "released only");
    const std::string path = dir.Join(close_first ? "closed.pdf" : "released.pdf");
    PdfStdioFileWrite* writer = new PdfStdioFileWrite(path.c_str());
    ASSERT_TRUE(writer->IsOpen());
    EXPECT_TRUE(Write(writer, std::string("%PDF\0-1.4", 9)));
    EXPECT_TRUE(Write(writer, ""));
    EXPECT_TRUE(Write(writer, "\r\n"));
    if (close_first) {
      EXPECT_TRUE(writer->Close());
      EXPECT_FALSE(Write(writer, "late"));
      EXPECT_FALSE(writer->Close());
    }
    writer->Release();
    EXPECT_EQ(ReadFile(path), std::string("%PDF\0-1.4\r\n", 11));
  }
}

// The device that is always full: small writes are buffered and succeed;
// only the flush at close finds that the bytes never arrived.
TEST(FileWrite, FullDeviceFailsAtClose) {
  PdfStdioFileWrite* small = new PdfStdioFileWrite("/dev/full");
  ASSERT_TRUE(small->IsOpen());
  EXPECT_TRUE(Write(small, "0123456789"));
  EXPECT_FALSE(small->Close());
  small->Release();

  // A block larger than the stream's buffer fails at once, and the failure
  // sticks: a later block that would fit in the buffer fails too.
  PdfStdioFileWrite* large = new PdfStdioFileWrite("/dev/full");
  ASSERT_TRUE(large->IsOpen());
  const std::vector<char> block(1 << 20, 'x');
  EXPECT_FALSE(large->WriteBlock(block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_FALSE(Write(large, "0123456789"));
  EXPECT_FALSE(large->Close());
  large->Release();
}

TEST(FileWrite, UnopenedFileWritesNothing) {
  kqtest::TempDir dir;
  PdfStdioFileWrite* writer = new PdfStdioFileWrite(dir.Join("no-such-folder/out.pdf").c_str());
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_FALSE(Write(writer, "data"));
  EXPECT_FALSE(writer->Close());
  writer->Release();
}

}  // namespace
