/*
 * Checks the header of a charset entry once, keeps the fields that locate its records, then finds
 * a CID's record by arithmetic instead of a search.
 */
#include "pdf/page/cid_info_blob.h"

#include <cstring>

#include "pdf/page/cjk_data_format.h"
#include "platform/core/byte_order.h"

bool CidInfoBlob::Load(CjkEntryData entry) {
  Clear();
  const uint8_t* bytes = entry.bytes.get();
  if (!bytes || entry.size < cjkdata::kCharsetHeaderSize ||
      std::memcmp(bytes, cjkdata::kCharsetMagic, 4) != 0) {
    return false;
  }
  first_ = LoadLittleEndian32(bytes + 8);
  last_ = LoadLittleEndian32(bytes + 12);
  offset_ = LoadLittleEndian32(bytes + 20);
  record_size_ = LoadLittleEndian32(bytes + 24);
  entry_ = std::move(entry);
  return true;
}

uint16_t CidInfoBlob::UnicodeFromCid(uint32_t cid) const {
  if (!HasData() || cid < first_ || cid > last_) return 0;
  // Computed in 64 bits so that large header fields cannot wrap past the size check. With first 1,
  // offset 32 and 4-byte records, CID 3 is at 40.
  const uint64_t position = offset_ + uint64_t{cid - first_} * record_size_;
  if (position + 2 > entry_.size) return 0;
  const uint8_t* record = entry_.bytes.get() + position;
  return static_cast<uint16_t>(record[0] | record[1] << 8);
}
