#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/pdf_memory_file_read.h"
#include "base/pdf_stdio_file_read.h"
#include "base/stdio_file_read.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint8_t kUnset = 0xAA;

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

// A file of `size` bytes that takes no disk space.
void MakeSparseFile(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(close(fd), 0);
}

// What one read gives: the result and, on success, how many bytes come from
// the file and how many after them are set to 0; the rest keeps kUnset. A
// failed read leaves the buffer untouched unless `buffer_unspecified`.
struct Expected {
  bool ok;
  uint32_t copied;
  uint32_t zeroed;
  bool buffer_unspecified;
};

constexpr Expected Read(uint32_t copied, uint32_t zeroed = 0) {
  return {true, copied, zeroed, false};
}
constexpr Expected kFails{false, 0, 0, false};
// StdioFileRead reads a crossing block as one fread item: it fails, but part
// of the buffer may have been filled.
constexpr Expected kFailsAfterFread{false, 0, 0, true};

enum Reader { kPdfStdio, kMemory, kStdio, kReaderCount };
constexpr const char* kReaderNames[] = {"PdfStdioFileRead", "PdfMemoryFileRead", "StdioFileRead"};

TEST(FileRead, ThreeReadersOverAHundredByteFile) {
  kqtest::TempDir dir;
  std::string content(100, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i + 1);
  const std::string path = dir.Join("hundred.bin");
  WriteFile(path, content);

  const struct {
    int64_t offset;
    uint32_t size;
    bool null_buffer;
    std::optional<Expected> expected[kReaderCount];
  } rows[] = {
      {90, 20, false, {Read(10, 10), kFails, kFailsAfterFread}},
      {100, 1, false, {kFails, kFails, kFails}},
      {0, 100, false, {Read(100), Read(100), Read(100)}},
      {99, 1, false, {Read(1), Read(1), Read(1)}},
      {-1, 10, false, {kFails, kFails, kFails}},
      {0, 10, true, {kFails, kFails, kFails}},
      // 10 + 0xFFFFFFF9 wraps to 3 in 32 bits. The memory reader only: the
      // file readers would rightly fill a buffer of that size.
      {10, 0xFFFFFFF9u, false, {std::nullopt, kFails, std::nullopt}},
  };

  PdfStdioFileRead* pdf_stdio = new PdfStdioFileRead(path.c_str());
  ASSERT_FALSE(pdf_stdio->HasError());
  FileRead* readers[kReaderCount] = {
      pdf_stdio,
      new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(content.data()), 100),
      OpenFileRead(Widen(path).c_str()),
  };
  for (int r = 0; r < kReaderCount; ++r) {
    ASSERT_NE(readers[r], nullptr);
    EXPECT_EQ(readers[r]->GetSize(), 100u) << kReaderNames[r];
  }

  for (const auto& row : rows) {
    for (int r = 0; r < kReaderCount; ++r) {
      if (!row.expected[r]) continue;
      const Expected& expected = *row.expected[r];
      SCOPED_TRACE(std::string(kReaderNames[r]) + " offset " + std::to_string(row.offset) +
                   " size " + std::to_string(row.size));
      std::vector<uint8_t> buffer(128, kUnset);
      EXPECT_EQ(readers[r]->ReadBlock(row.null_buffer ? nullptr : buffer.data(), row.offset,
                                      row.size),
                expected.ok);
      if (expected.buffer_unspecified) continue;
      for (uint32_t i = 0; i < buffer.size(); ++i) {
        uint8_t want = kUnset;
        if (i < expected.copied) {
          want = static_cast<uint8_t>(content[row.offset + i]);
        } else if (i < expected.copied + expected.zeroed) {
          want = 0;
        }
        ASSERT_EQ(buffer[i], want) << "at buffer index " << i;
      }
    }
  }
  for (FileRead* reader : readers) reader->Release();
}

TEST(FileRead, MissingFileReadsNothing) {
  kqtest::TempDir dir;
  const std::string path = dir.Join("missing.pdf");
  uint8_t buffer[4];

  StdioFileRead* stdio = OpenFileRead(Widen(path).c_str());
  ASSERT_NE(stdio, nullptr);
  EXPECT_EQ(stdio->GetSize(), 0u);
  EXPECT_FALSE(stdio->ReadBlock(buffer, 0, 1));
  stdio->Release();  // LeakSanitizer reports the object if this did not free it

  PdfStdioFileRead* pdf_stdio = new PdfStdioFileRead(path.c_str());
  EXPECT_TRUE(pdf_stdio->HasError());
  EXPECT_EQ(pdf_stdio->GetSize(), 0u);
  EXPECT_FALSE(pdf_stdio->ReadBlock(buffer, 0, 1));
  pdf_stdio->Release();
}

TEST(FileRead, WideCharacterNames) {
  kqtest::TempDir dir;
  // "naïve-😀.bin": a non-ASCII character and one outside the BMP.
  WriteFile(dir.Join("na\xC3\xAFve-\xF0\x9F\x98\x80.bin"), "wide");
  // What a converter that substitutes U+FFFD for a lone surrogate would open.
  WriteFile(dir.Join("lone-\xEF\xBF\xBD.bin"), "substituted");
  WriteFile(dir.Join("\xEF\xBF\xBD-lone.bin"), "substituted");

  StdioFileRead* wide = OpenFileRead((Widen(dir.path()) + u"/na\u00EFve-\U0001F600.bin").c_str());
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->GetSize(), 4u);
  char text[4];
  ASSERT_TRUE(wide->ReadBlock(text, 0, 4));
  EXPECT_EQ(std::string(text, 4), "wide");
  wide->Release();

  for (const std::u16string& name : {std::u16string(u"/lone-") + char16_t(0xD83D) + u".bin",
                                    std::u16string(u"/") + char16_t(0xDE00) + u"-lone.bin"}) {
    StdioFileRead* lone = OpenFileRead((Widen(dir.path()) + name).c_str());
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetSize(), 0u);
    EXPECT_FALSE(lone->ReadBlock(text, 0, 1));
    lone->Release();
  }
}

// GetSize is 32 bits; PdfStdioFileRead keeps its size as a signed 32-bit value.
TEST(FileRead, FilesTooLargeForTheirSizeAreRefused) {
  kqtest::TempDir dir;
  const std::string three = dir.Join("three-gib.bin");
  const std::string five = dir.Join("five-gib.bin");
  MakeSparseFile(three, off_t{3} << 30);
  MakeSparseFile(five, off_t{5} << 30);
  uint8_t buffer[4] = {kUnset, kUnset, kUnset, kUnset};

  StdioFileRead* stdio_three = OpenFileRead(Widen(three).c_str());
  EXPECT_EQ(stdio_three->GetSize(), 3u << 30);
  EXPECT_TRUE(stdio_three->ReadBlock(buffer, (int64_t{3} << 30) - 4, 4));
  EXPECT_EQ(buffer[3], 0);
  stdio_three->Release();

  StdioFileRead* stdio_five = OpenFileRead(Widen(five).c_str());
  EXPECT_EQ(stdio_five->GetSize(), 0u);
  EXPECT_FALSE(stdio_five->ReadBlock(buffer, 0, 4));
  stdio_five->Release();

  for (const std::string& path : {three, five}) {
    PdfStdioFileRead* pdf_stdio = new PdfStdioFileRead(path.c_str());
    EXPECT_TRUE(pdf_stdio->HasError()) << path;
    EXPECT_EQ(pdf_stdio->GetSize(), 0u);
    EXPECT_FALSE(pdf_stdio->ReadBlock(buffer, 0, 4));
    pdf_stdio->Release();
  }
}

}  // namespace
