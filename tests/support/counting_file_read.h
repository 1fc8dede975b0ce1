// The library's FileRead over bytes in memory, counting what is read
// through it: a measure of a parser's work that no machine's speed changes
// (a search that starts over from each place reads the file again and
// again).
#pragma once

#include <cstdint>
#include <string>

#include "base/pdf_memory_file_read.h"

namespace kqtest {

class CountingFileRead final : public FileRead {
 public:
  // The bytes must outlive the reader.
  explicit CountingFileRead(const std::string& bytes)
      : bytes_(new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size()))) {}

  uint32_t GetSize() override { return bytes_->GetSize(); }
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override {
    if (!bytes_->ReadBlock(buffer, offset, size)) return false;
    bytes_read_ += size;
    return true;
  }
  void Release() override {
    bytes_->Release();
    delete this;
  }

  uint64_t bytes_read() const { return bytes_read_; }

 private:
  ~CountingFileRead() = default;

  PdfMemoryFileRead* const bytes_;
  uint64_t bytes_read_ = 0;
};

}  // namespace kqtest
