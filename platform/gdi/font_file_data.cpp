/*
 * Reads raw bytes of an installed face out of its font file. Both entry points open the file, take
 * its size and have LocateData turn a face and a table tag into a span, which ReadAt then copies.
 * LocateData first finds the face's table directory, going through the header of a collection if
 * there is one, and then searches that directory for the tag. Offsets and lengths come from the
 * file, so they are added in 64 bits, where 32-bit values cannot wrap, and compared with the
 * file's size before use.
 */
#include "platform/gdi/font_file_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/byte_order.h"
#include "platform/core/file_descriptor.h"
#include "platform/gdi/font_data.h"

namespace kq {
namespace {

constexpr uint8_t kCollectionTag[4] = {'t', 't', 'c', 'f'};
constexpr uint64_t kTableRecordSize = 16;

// Repeats pread because it may deliver less than asked. Reaching the end of the file early is a
// failure, though part of the buffer may already be written; a size of 0 succeeds without reading.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

// A span of the file: [start, start + length).
struct Span {
  uint64_t start = 0;
  uint64_t length = 0;
};

// Where the face's table directory starts; false for a collection whose
// header does not list the face inside the file.
bool FaceDirectoryOffset(int fd, uint64_t file_size, const SystemFace& face, bool* collection,
                         uint64_t* directory) {
  uint8_t header[12];
  if (file_size < sizeof header || !ReadAt(fd, 0, header, sizeof header)) return false;
  *collection = std::memcmp(header, kCollectionTag, 4) == 0;
  *directory = 0;
  // A single font has its directory at the start of the file, and the face index is not looked at.
  if (!*collection) return true;
  const uint32_t count = LoadBigEndian32(header + 8);
  // The directory offsets follow the 12-byte header, 4 bytes each, so face 2 has its entry at 12 +
  // 8 = 20.
  const uint64_t entry = 12 + 4 * static_cast<uint64_t>(face.face_index);
  uint8_t offset[4];
  if (static_cast<uint32_t>(face.face_index) >= count || entry + 4 > file_size ||
      !ReadAt(fd, entry, offset, sizeof offset)) {
    return false;
  }
  *directory = LoadBigEndian32(offset);
  return *directory < file_size;
}

// The table whose tag has the letters of `tag` in memory order.
bool FindTable(int fd, uint64_t file_size, uint64_t directory, DWORD tag, Span* span) {
  uint8_t header[12];
  if (directory + sizeof header > file_size || !ReadAt(fd, directory, header, sizeof header)) {
    return false;
  }
  const uint32_t count = LoadBigEndian16(header + 4);
  const uint64_t records = directory + sizeof header;
  // Checked before the records are allocated, so a count too large for the file costs no memory.
  if (records + count * kTableRecordSize > file_size) return false;
  uint8_t wanted[4];
  // The tag is copied as it lies in memory, without swapping bytes, to compare with the file's
  // letters.
  std::memcpy(wanted, &tag, sizeof wanted);
  // The records in one read (at most 1 MiB, inside the file).
  std::vector<uint8_t> directory_records(count * kTableRecordSize);
  if (!ReadAt(fd, records, directory_records.data(), directory_records.size())) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = directory_records.data() + i * kTableRecordSize;
    if (std::memcmp(record, wanted, sizeof wanted) != 0) continue;
    // The offset counts from the start of the file, not from the directory, in collections too.
    // The first record with the tag decides: if its span leaves the file, the search fails.
    span->start = LoadBigEndian32(record + 8);
    span->length = LoadBigEndian32(record + 12);
    return span->start + span->length <= file_size;
  }
  return false;
}

bool LocateData(int fd, uint64_t file_size, const SystemFace& face, DWORD table, Span* span) {
  bool collection = false;
  uint64_t directory = 0;
  if (!FaceDirectoryOffset(fd, file_size, face, &collection, &directory)) return false;
  DWORD collection_tag = 0;
  std::memcpy(&collection_tag, kCollectionTag, sizeof collection_tag);
  if (table == 0) {
    *span = {directory, file_size - directory};
    return true;
  }
  // For a single font the span is filled in but the result is false, so the caller must go by the
  // result.
  if (table == collection_tag) {
    *span = {0, file_size};
    return collection;
  }
  return FindTable(fd, file_size, directory, table, span);
}

}  // namespace

DWORD ReadFontFileData(const SystemFace& face, DWORD table, DWORD offset, void* buffer,
                       DWORD size) {
  if (!face.data_readable) return GDI_ERROR;
  CountFontFileOpened();
  const FileDescriptor fd(open(face.file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (fd.get() < 0 || fstat(fd.get(), &status) != 0) return GDI_ERROR;
  Span span;
  // An offset equal to the length passes and gives 0 bytes. A span of GDI_ERROR bytes or more is
  // refused, since its length would not fit a DWORD or would read as the error value.
  if (!LocateData(fd.get(), static_cast<uint64_t>(status.st_size), face, table, &span) ||
      offset > span.length || span.length > GDI_ERROR - 1) {
    return GDI_ERROR;
  }
  const DWORD available = static_cast<DWORD>(span.length - offset);
  if (!buffer || size == 0) return available;
  const DWORD copied = std::min(available, size);
  if (!ReadAt(fd.get(), span.start + offset, buffer, copied)) return GDI_ERROR;
  return copied;
}

// `tables` must have room for `count` strings. False means the file could not be opened or read,
// and strings after the failing one are left as they were.
bool ReadFontFileTables(const SystemFace& face, const TablePrefix* prefixes, size_t count,
                        std::string* tables) {
  if (!face.data_readable) return false;
  CountFontFileOpened();
  const FileDescriptor fd(open(face.file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (fd.get() < 0 || fstat(fd.get(), &status) != 0) return false;
  for (size_t i = 0; i < count; ++i) {
    tables[i].clear();
    Span span;
    if (!LocateData(fd.get(), static_cast<uint64_t>(status.st_size), face, prefixes[i].table,
                    &span)) {
      // A table the face lacks is no failure: its string stays empty and the rest are still read.
      continue;
    }
    // A table shorter than the prefix gives fewer bytes: 40 when 54 are asked of a 40-byte table.
    // Callers need to check the size.
    tables[i].resize(static_cast<size_t>(std::min<uint64_t>(span.length, prefixes[i].bytes)));
    if (!ReadAt(fd.get(), span.start, tables[i].data(), tables[i].size())) return false;
  }
  return true;
}

}  // namespace kq
