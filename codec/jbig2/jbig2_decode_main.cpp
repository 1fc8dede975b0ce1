// jbig2-decode IN OUT.pbm [GLOBALS]: decodes the first page of a JBIG2 file,
// or of an embedded stream with its global segments, into a PBM file. Exit
// 0, or 1 with a message (the decoder's own where it gave one) and no output
// file. An input that is no regular file, is empty or is larger than the
// decoder can take is refused before any of it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_stream.h"
#include "base/memory_manager.h"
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

// Closes a stdio file when its owner lets it go.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The decoder measures its data with 32-bit sizes and offsets, so it takes
// at most 4 GiB - 1 bytes: a stand-alone file, or for an embedded stream the
// header put before it, its globals and itself together. More is refused
// before a byte of it is read.
constexpr uint64_t kMaxDecoderBytes = UINT32_MAX;

// Opens the input `path` when it is a regular file and gives its size;
// else says why it cannot be read and gives null. The open does not block,
// so that a FIFO is refused rather than waited on.
File OpenInput(const char* path, uint64_t* size) {
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    std::fprintf(stderr, "jbig2-decode: cannot open %s: %s\n", path, std::strerror(errno));
    return nullptr;
  }
  struct stat status;
  const char* problem = nullptr;
  if (fstat(descriptor, &status) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    problem = "it is a folder, not a file";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it is not a regular file";
  }
  File file(problem ? nullptr : fdopen(descriptor, "rb"));
  if (!file) {
    if (!problem) problem = std::strerror(errno);
    close(descriptor);
    std::fprintf(stderr, "jbig2-decode: cannot read %s: %s\n", path, problem);
    return nullptr;
  }
  *size = uint64_t(status.st_size);
  return file;
}

// Reads `size` bytes of an open file from its start into `bytes`.
bool ReadWhole(std::FILE* in, uint64_t size, uint8_t* bytes) {
  return std::fseek(in, 0, SEEK_SET) == 0 && std::fread(bytes, 1, size_t(size), in) == size;
}

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

bool HasFileHeader(std::FILE* in) {
  uint8_t id[8];
  const bool has = std::fread(id, 1, 8, in) == 8 && std::equal(kFileId, kFileId + 8, id);
  return std::fseek(in, 0, SEEK_SET) == 0 && has;
}

// How far the module got with reading its input: it asks for a block of
// the input's size first and reads only when it has one.
enum class ModuleRead { kNotAsked, kRead, kFailed };

// The module's input, read into its own copy of the data: a stand-alone
// file straight from the disk (a copy here as well would only add to the
// peak), or an embedded stream made whole in memory (`bytes`).
class ModuleInput final : public FileRead {
 public:
  ModuleInput(std::FILE* file, const uint8_t* bytes, uint32_t size, ModuleRead* outcome)
      : file_(file), bytes_(bytes), size_(size), outcome_(outcome) {}

  uint32_t GetSize() override { return size_; }
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override {
    bool read = offset >= 0 && uint64_t(offset) + size <= size_;
    if (read && bytes_) {
      std::memcpy(buffer, bytes_ + offset, size);
    } else if (read) {
      read = std::fseek(file_, long(offset), SEEK_SET) == 0 &&
             std::fread(buffer, 1, size, file_) == size;
    }
    *outcome_ = read ? ModuleRead::kRead : ModuleRead::kFailed;
    return read;
  }
  void Release() override { delete this; }

 private:
  ~ModuleInput() = default;

  std::FILE* file_;
  const uint8_t* bytes_;
  uint32_t size_;
  ModuleRead* outcome_;
};

bool IsFolder(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The PBM rows: whole bytes of the width, the bits past it cleared in the
// page itself, so that rows go out as they lie (a page without padding
// bytes in a single write). On failure says why; a regular file that was
// begun is removed, anything else (a file that could not be opened, a
// device) is left alone.
bool WritePbm(const char* path, uint8_t* page, int32_t width, int32_t height, int32_t pitch) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::fprintf(stderr, "jbig2-decode: cannot write %s: %s\n", path, std::strerror(errno));
    return false;
  }
  struct stat status;
  const bool regular = fstat(fileno(out), &status) == 0 && S_ISREG(status.st_mode);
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
  int error = written ? 0 : errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return true;
  if (regular) std::remove(path);
  std::fprintf(stderr, "jbig2-decode: cannot write %s: %s\n", path, std::strerror(error));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: jbig2-decode IN OUT.pbm [GLOBALS]\n");
    return 1;
  }
  const char* const input_path = argv[1];
  const char* const output_path = argv[2];
  const char* const globals_path = argc == 4 ? argv[3] : nullptr;

  // Every input and the output are checked before anything is read, so
  // that a wrong argument fails at once.
  uint64_t size = 0, globals_size = 0;
  const File input = OpenInput(input_path, &size);
  if (!input) return 1;
  const File globals = globals_path ? OpenInput(globals_path, &globals_size) : nullptr;
  if (globals_path && !globals) return 1;
  if (size == 0) {
    std::fprintf(stderr, "jbig2-decode: %s is empty\n", input_path);
    return 1;
  }
  if (IsFolder(output_path)) {
    std::fprintf(stderr, "jbig2-decode: cannot write %s: it is a folder\n", output_path);
    return 1;
  }
  if (size > kMaxDecoderBytes) {
    std::fprintf(stderr, "jbig2-decode: %s is %llu bytes, more than the %llu the decoder reads\n",
                 input_path, (unsigned long long)size, (unsigned long long)kMaxDecoderBytes);
    return 1;
  }
  // An embedded stream becomes a sequential file of unknown page count:
  // a file header, the global segments, then its own.
  constexpr uint8_t kEmbeddedFlags = 0x03;
  const bool embedded = globals || !HasFileHeader(input.get());
  const uint64_t total = embedded ? sizeof kFileId + 1 + globals_size + size : size;
  if (total > kMaxDecoderBytes) {
    std::fprintf(stderr,
                 "jbig2-decode: %s as an embedded stream with its header and globals is %llu "
                 "bytes, more than the %llu the decoder reads\n",
                 input_path, (unsigned long long)total, (unsigned long long)kMaxDecoderBytes);
    return 1;
  }

  ModuleRead module_read = ModuleRead::kNotAsked;
  std::unique_ptr<uint8_t, MemFreeDeleter> file;
  FileRead* stream = nullptr;
  if (!embedded) {
    stream = new ModuleInput(input.get(), nullptr, uint32_t(size), &module_read);
  } else {
    file.reset(static_cast<uint8_t*>(MemAllocEx(size_t(total), kMemMayFail)));
    if (!file) {
      std::fprintf(stderr, "jbig2-decode: not enough memory for the %llu bytes to decode\n",
                   (unsigned long long)total);
      return 1;
    }
    uint8_t* bytes = std::copy(kFileId, kFileId + sizeof kFileId, file.get());
    *bytes++ = kEmbeddedFlags;
    if (globals && !ReadWhole(globals.get(), globals_size, bytes)) {
      std::fprintf(stderr, "jbig2-decode: cannot read %s\n", globals_path);
      return 1;
    }
    if (!ReadWhole(input.get(), size, bytes + globals_size)) {
      std::fprintf(stderr, "jbig2-decode: cannot read %s\n", input_path);
      return 1;
    }
    stream = new ModuleInput(nullptr, file.get(), uint32_t(total), &module_read);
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
    if (module_read == ModuleRead::kNotAsked && embedded) {
      std::fprintf(stderr, "jbig2-decode: not enough memory for the %llu bytes to decode\n",
                   (unsigned long long)total);
    } else if (module_read == ModuleRead::kNotAsked) {
      std::fprintf(stderr, "jbig2-decode: not enough memory for the %llu bytes of %s\n",
                   (unsigned long long)size, input_path);
    } else if (module_read == ModuleRead::kFailed) {
      std::fprintf(stderr, "jbig2-decode: cannot read %s\n", input_path);
    } else if (!allocator.reported) {
      std::fprintf(stderr, "jbig2-decode: the data does not decode\n");
    }
    return 1;
  }
  const bool written = WritePbm(output_path, page, width, height, pitch);
  MemFreeEx(page, 0);
  return written ? 0 : 1;
}
