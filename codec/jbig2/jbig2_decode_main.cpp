// jbig2-decode IN OUT.pbm [GLOBALS]: decodes the first page of a JBIG2 file,
// or of an embedded stream with its global segments, into a PBM file. Exit
// 0, or 1 with the decoder's messages and no output file.
#include <algorithm>
#include <cstdarg>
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

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  bool read = std::fseek(in, 0, SEEK_END) == 0;
  const long size = read ? std::ftell(in) : -1;
  read = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(size_t(size));
    read = std::fread(bytes->data(), 1, bytes->size(), in) == bytes->size();
  }
  std::fclose(in);
  return read;
}

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

bool HasFileHeader(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 8 && std::equal(kFileId, kFileId + 8, bytes.begin());
}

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
  std::vector<uint8_t> page_data, globals;
  if (!ReadWhole(argv[1], &page_data) || (argc == 4 && !ReadWhole(argv[3], &globals))) {
    std::fprintf(stderr, "jbig2-decode: cannot read the input\n");
    return 1;
  }
  // An embedded stream becomes a sequential file of unknown page count: its
  // global segments first, then its own.
  std::vector<uint8_t> file;
  if (globals.empty() && HasFileHeader(page_data)) {
    file.swap(page_data);
  } else {
    file.assign(kFileId, kFileId + 8);
    file.push_back(0x03);
    file.insert(file.end(), globals.begin(), globals.end());
    file.insert(file.end(), page_data.begin(), page_data.end());
  }
  ReportingAllocator allocator;
  Jbig2Module module(&allocator);
  PdfMemoryFileRead* stream = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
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
