// A FileRead over bytes in memory, as the library's own, that counts what
// is read through it: a measure of a parser's work that no machine's speed
// changes (a search that starts over from each place reads the file again
// and again).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/file_stream.h"

namespace kqtest {

class CountingFileRead final : public FileRead {
 public:
  // The bytes must outlive the reader.
  explicit CountingFileRead(const std::string& bytes) : bytes_(bytes) {}

  uint32_t GetSize() override { return static_cast<uint32_t>(bytes_.size()); }
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override {
    if (!buffer || offset < 0 || static_cast<uint64_t>(offset) + size > bytes_.size()) return false;
    if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
    bytes_read_ += size;
    return true;
  }
  void Release() override { delete this; }

  uint64_t bytes_read() const { return bytes_read_; }

 private:
  ~CountingFileRead() = default;

  const std::string& bytes_;
  uint64_t bytes_read_ = 0;
};

}  // namespace kqtest
