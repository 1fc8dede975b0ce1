/*
 * Opens a file by its wide-character path and reads whole blocks from it through stdio. The size
 * is not stored: GetSize measures it anew and so moves the file position, which does not disturb
 * ReadBlock, as that seeks before every read. A null file_ marks a failed open.
 */
#include "base/stdio_file_read.h"

#include "base/stdio_file_size.h"
#include "platform/files/wide_fopen.h"

StdioFileRead* OpenFileRead(const WCHAR* path) {
  StdioFileRead* reader = new StdioFileRead;
  if (!reader) return nullptr;
  reader->file_ = _wfopen(path, u"rb");
  if (reader->file_) {
    const int64_t size = MeasureFileSize(reader->file_);
    if (size < 0 || size > int64_t{UINT32_MAX}) {
      // Closed and cleared, so that a file of unusable size behaves like one that did not open.
      std::fclose(reader->file_);
      reader->file_ = nullptr;
    }
  }
  return reader;
}

StdioFileRead::~StdioFileRead() {
  if (file_) std::fclose(file_);
}

uint32_t StdioFileRead::GetSize() {
  if (!file_) return 0;
  const int64_t size = MeasureFileSize(file_);
  // A file that grew past 4 GiB since the open has no size we can give.
  return size < 0 || size > int64_t{UINT32_MAX} ? 0 : static_cast<uint32_t>(size);
}

bool StdioFileRead::ReadBlock(void* buffer, int64_t offset, uint32_t size) {
  if (!file_ || !buffer || offset < 0) return false;
  if (fseeko(file_, offset, SEEK_SET) != 0) return false;
  // Read as one item of `size` bytes, so a short read counts as 0 items and fails; so does a size
  // of 0.
  return std::fread(buffer, size, 1, file_) == 1;
}

void StdioFileRead::Release() { delete this; }
