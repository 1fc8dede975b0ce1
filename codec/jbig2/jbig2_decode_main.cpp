// jbig2-decode IN OUT.pbm [GLOBALS]: decodes the first page of a JBIG2 file,
// or of an embedded stream with its global segments, into a PBM file. Exit
// 0, or 1 with the decoder's messages and no output file.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "base/pdf_memory_file_read.h"
#include "codec/jbig2/jbig2_module.h"

namespace {

// Blocks from the library's memory manager; messages go to stderr.
class ReportingAllocator final : public Jbig2MemoryAllocator {
 public:
  void Error(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    reported = true;
  }

  bool reported = false;
};

// The size of an open file, which is left at its start; -1 when it cannot
// be measured.
long SizeOf(std::FILE* in) {
  const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
  return size >= 0 && std::fseek(in, 0, SEEK_SET) == 0 ? size : -1;
}

// Appends the whole of an open file to `bytes`, straight into place.
bool AppendWhole(std::FILE* in, std::vector<uint8_t>* bytes) {
  const long size = SizeOf(in);
  if (size < 0) return false;
  const size_t start = bytes->size();
  bytes->resize(start + size_t(size));
  return std::fread(bytes->data() + start, 1, size_t(size), in) == size_t(size);
}

bool AppendWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  const bool read = AppendWhole(in, bytes);
  std::fclose(in);
  return read;
}

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

bool HasFileHeader(std::FILE* in) {
  uint8_t id[8];
  const bool has = std::fread(id, 1, 8, in) == 8 && std::equal(kFileId, kFileId + 8, id);
  return std::fseek(in, 0, SEEK_SET) == 0 && has;
}

// A stand-alone file read by the module straight from the disk into its
// own copy of the data: one here as well would only add to the peak.
class DiskFileRead final : public FileRead {
 public:
  DiskFileRead(std::FILE* file, uint32_t size) : file_(file), size_(size) {}

  uint32_t GetSize() override { return size_; }
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override {
    return offset >= 0 && uint64_t(offset) + size <= size_ &&
           std::fseek(file_, long(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, file_) == size;
  }
  void Release() override { delete this; }

 private:
  ~DiskFileRead() { std::fclose(file_); }

  std::FILE* file_;
  uint32_t size_;
};

// The PBM rows: whole bytes of the width, the bits past it cleared in the
// page itself, so that rows go out as they lie (a page without padding
// bytes in a single write).
bool WritePbm(const char* path, uint8_t* page, int32_t width, int32_t height, int32_t pitch) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  // Blocks of 64 KiB: a page is megabytes, and a write per few kilobytes
  // costs more than decoding a text page, while a bigger buffer only adds
  // to the peak memory. The buffer outlives the fclose below.
  std::vector<char> buffer(size_t{1} << 16);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  std::fprintf(out, "P4\n%d %d\n", int(width), int(height));
  const size_t row_bytes = (size_t(width) + 7) / 8;
  const uint8_t last_mask = uint8_t(0xFF << ((8 - width % 8) % 8));
  for (int32_t y = 0; y < height && row_bytes; y++)
    page[size_t(y) * size_t(pitch) + row_bytes - 1] &= last_mask;
  bool written = true;
  if (size_t(pitch) == row_bytes) {
    const size_t bytes = row_bytes * size_t(height);
    written = std::fwrite(page, 1, bytes, out) == bytes;
  } else {
    for (int32_t y = 0; y < height && written; y++)
      written = std::fwrite(page + size_t(y) * size_t(pitch), 1, row_bytes, out) == row_bytes;
  }
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: jbig2-decode IN OUT.pbm [GLOBALS]\n");
    return 1;
  }
  std::FILE* input = std::fopen(argv[1], "rb");
  const long size = input ? SizeOf(input) : -1;
  FileRead* stream = nullptr;
  std::vector<uint8_t> file;
  if (argc == 3 && size >= 0 && size <= long(UINT32_MAX) && HasFileHeader(input)) {
    stream = new DiskFileRead(input, uint32_t(size));
  } else {
    // An embedded stream becomes a sequential file of unknown page count:
    // its global segments first, then its own, each read into its place.
    file.assign(kFileId, kFileId + 8);
    file.push_back(0x03);
    const bool read = input && (argc == 3 || AppendWhole(argv[3], &file)) &&
                      AppendWhole(input, &file) && file.size() <= UINT32_MAX;
    if (input) std::fclose(input);
    if (!read) {
      std::fprintf(stderr, "jbig2-decode: cannot read the input\n");
      return 1;
    }
    stream = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
  }
  if (!stream) {
    std::fprintf(stderr, "jbig2-decode: out of memory\n");
    return 1;
  }
  ReportingAllocator allocator;
  Jbig2Module module(&allocator);
  int32_t width = 0, height = 0, pitch = 0;
  uint8_t* page = nullptr;
  const uint32_t decoded = module.DecodeFile(stream, &width, &height, &pitch, &page);
  stream->Release();
  if (!decoded) {
    if (!allocator.reported) std::fprintf(stderr, "jbig2-decode: the data does not decode\n");
    return 1;
  }
  const bool written = WritePbm(argv[2], page, width, height, pitch);
  MemFreeEx(page, 0);
  if (!written) {
    std::remove(argv[2]);
    std::fprintf(stderr, "jbig2-decode: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
