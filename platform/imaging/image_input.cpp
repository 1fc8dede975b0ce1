/*
 * Gives the decoders one way to read bytes, whether they come from a C file handle or a COM
 * stream. Two factories choose the implementation, and the object they return closes the file or
 * releases its stream reference when destroyed. Reads move the position forward, so a second
 * decoding pass needs Rewind first.
 */
#include "platform/imaging/image_input.h"

#include <sys/stat.h>

#include <algorithm>

namespace kq {
namespace {

class FileInput final : public ImageInput {
 public:
  explicit FileInput(FILE* file) : file_(file) {}
  ~FileInput() override { std::fclose(file_); }

  size_t Read(void* buffer, size_t size) override { return std::fread(buffer, 1, size, file_); }
  bool Rewind() override { return std::fseek(file_, 0, SEEK_SET) == 0; }
  uint64_t Size() override {
    struct stat status;
    // A pipe or device has no fixed length, so only a regular file reports one.
    return fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : 0;
  }

 private:
  FILE* file_;
};

class StreamInput final : public ImageInput {
 public:
  StreamInput(IStream* stream, uint64_t start) : stream_(stream), start_(start) {
    stream_->lpVtbl->AddRef(stream_);
  }
  ~StreamInput() override { stream_->lpVtbl->Release(stream_); }

  size_t Read(void* buffer, size_t size) override {
    size_t total = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A stream may return less than asked before its end, so reading goes on until a call fails or
    // yields nothing; bytes already gathered still count.
    while (total < size) {
      // Streams count in 32 bits.
      const ULONG wanted = static_cast<ULONG>(std::min<size_t>(size - total, 1u << 30));
      ULONG read = 0;
      if (FAILED(stream_->lpVtbl->Read(stream_, bytes + total, wanted, &read)) || read == 0) {
        break;
      }
      // Capping the reported count keeps total from passing size, which would make size - total
      // wrap.
      total += std::min<size_t>(read, wanted);
    }
    return total;
  }

  bool Rewind() override {
    LARGE_INTEGER start;
    start.QuadPart = static_cast<int64_t>(start_);
    return SUCCEEDED(stream_->lpVtbl->Seek(stream_, start, STREAM_SEEK_SET, nullptr));
  }

  uint64_t Size() override {
    STATSTG description = {};
    if (FAILED(stream_->lpVtbl->Stat(stream_, &description, STATFLAG_NONAME))) return 0;
    const uint64_t size = description.cbSize.QuadPart;
    // A 1000-byte stream taken over at position 200 reports 800.
    return size > start_ ? size - start_ : 0;
  }

 private:
  IStream* stream_;
  uint64_t start_;
};

}  // namespace

bool ImageInput::Skip(uint64_t count) {
  // Skipping reads and discards, so it needs no seeking: 10000 bytes go as 4096, 4096 and 1808.
  uint8_t scratch[4096];
  while (count > 0) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(count, sizeof scratch));
    if (!ReadExactly(scratch, step)) return false;
    count -= step;
  }
  return true;
}

std::unique_ptr<ImageInput> FileImageInput(FILE* file) {
  return std::make_unique<FileInput>(file);
}

std::unique_ptr<ImageInput> StreamImageInput(IStream* stream) {
  LARGE_INTEGER none;
  none.QuadPart = 0;
  ULARGE_INTEGER position;
  position.QuadPart = 0;
  // Moving by zero from the current position only asks where the stream stands; Rewind later
  // returns there.
  if (FAILED(stream->lpVtbl->Seek(stream, none, STREAM_SEEK_CUR, &position))) return nullptr;
  return std::make_unique<StreamInput>(stream, position.QuadPart);
}

}  // namespace kq
