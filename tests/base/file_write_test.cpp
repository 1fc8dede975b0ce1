#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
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
}

// Lowers the file-size limit of the process for its lifetime; writes past
// the limit then fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_limit_);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{limit, saved_limit_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_limit_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_limit_;
  void (*saved_handler_)(int);
};

// A large block that fails leaves the stream's buffer empty, so a small
// block after it would be taken into the buffer and reported as written.
TEST(FileWrite, FirstWriteErrorSticks) {
  kqtest::TempDir dir;
  const std::string path = dir.Join("limited.pdf");
  PdfStdioFileWrite* writer = new PdfStdioFileWrite(path.c_str());
  ASSERT_TRUE(writer->IsOpen());
  {
    FileSizeLimit limit(256 << 10);
    const std::vector<char> block(1 << 20, 'x');
    EXPECT_FALSE(writer->WriteBlock(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_FALSE(Write(writer, "0123456789"));
    EXPECT_FALSE(writer->Close());
  }
  writer->Release();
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
