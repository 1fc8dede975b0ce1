/*
 * Loads the directory once, when the file is opened, and reads an entry's bytes from the file only
 * when ReadEntry asks for them. The object therefore holds the file for its whole life and
 * releases it in the destructor. ReadDirectory must succeed before ReadEntry is used, since
 * ReadEntry relies on the names and bounds it has checked.
 */
#include "pdf/page/cjk_data_file.h"

#include <cstring>

#include "base/byte_string.h"
#include "base/file_stream.h"
#include "pdf/core/stream_filters.h"
#include "pdf/page/cjk_data_format.h"
#include "platform/core/byte_order.h"

CjkDataFile* CjkDataFile::Open(FileRead* file) {
  CjkDataFile* data_file = new CjkDataFile(file);
  if (!data_file) {
    file->Release();
    return nullptr;
  }
  if (!data_file->ReadDirectory()) {
    // The destructor releases the file, so this path must not release it again.
    delete data_file;
    return nullptr;
  }
  return data_file;
}

CjkDataFile::~CjkDataFile() { file_->Release(); }

bool CjkDataFile::ReadDirectory() {
  uint8_t header[cjkdata::kHeaderSize];
  const uint64_t file_size = file_->GetSize();
  if (file_size < sizeof(header) || !file_->ReadBlock(header, 0, sizeof(header)) ||
      std::memcmp(header, cjkdata::kFileMagic, 4) != 0) {
    return false;
  }
  const uint64_t count = LoadLittleEndian32(header + 8);
  const uint64_t stride = LoadLittleEndian32(header + 12);
  const uint64_t start = LoadLittleEndian32(header + 16);
  // The 64-bit sum cannot wrap for 32-bit fields. A stride above 76 is accepted and the extra
  // bytes of each record are skipped. The check also bounds the reserve below by the file's size.
  if (stride < cjkdata::kEntrySize || start + count * stride > file_size) return false;
  entries_.reserve(count);
  uint8_t record[cjkdata::kEntrySize];
  for (uint64_t i = 0; i < count; ++i) {
    if (!file_->ReadBlock(record, static_cast<int64_t>(start + i * stride), sizeof(record))) {
      return false;
    }
    Entry entry{};
    std::memcpy(entry.name, record, cjkdata::kNameSize);
    entry.offset = LoadLittleEndian32(record + cjkdata::kNameSize);
    entry.size = LoadLittleEndian32(record + cjkdata::kNameSize + 4);
    entry.compressed = LoadLittleEndian32(record + cjkdata::kNameSize + 8) != 0;
    const bool named = std::memchr(entry.name, 0, cjkdata::kNameSize) != nullptr;
    // A bad entry is skipped and the others stay usable; the NUL found here is what lets ReadEntry
    // treat the name as a C string.
    if (named && uint64_t{entry.offset} + entry.size <= file_size) entries_.push_back(entry);
  }
  return true;
}

bool CjkDataFile::ReadEntry(ByteStringView name, CjkEntryData* out) const {
  const Entry* found = nullptr;
  for (const Entry& entry : entries_) {
    if (ByteString(entry.name).EqualNoCase(name)) {
      found = &entry;
      break;
    }
  }
  if (!found) return false;
  std::unique_ptr<uint8_t, MemFreeDeleter> stored(
      static_cast<uint8_t*>(MemAlloc(found->size ? found->size : 1)));
  if (!stored || (found->size && !file_->ReadBlock(stored.get(), found->offset, found->size))) {
    return false;
  }
  if (!found->compressed) {
    out->bytes = std::move(stored);
    out->size = found->size;
    return true;
  }
  uint8_t* inflated = nullptr;
  uint32_t inflated_size = 0;
  if (DecodeFlateOrLzw(false, stored.get(), found->size, nullptr, 0, &inflated, &inflated_size) <
          0 ||
      !inflated) {
    return false;
  }
  out->bytes.reset(inflated);
  out->size = inflated_size;
  return true;
}
