// The Unicode value of each CID of a charset: the compiled table when the
// font globals have one, else the data file's entry "CIDInfo_" + Ordering.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "pdf/page/cid_info_blob.h"

class CjkCaches;

class CidToUnicodeTable : public ManagedObject {
 public:
  explicit CidToUnicodeTable(int32_t charset) : charset_(charset) {}
  CidToUnicodeTable(const CidToUnicodeTable&) = delete;
  CidToUnicodeTable& operator=(const CidToUnicodeTable&) = delete;

  // (Re)loads the table; without a compiled table or entry it stays empty.
  void Load(CjkCaches& caches, bool ask_for_package);

  int32_t GetCharset() const { return charset_; }
  bool HasData() const { return builtin_ != nullptr || blob_.HasData(); }
  // 0 for a CID the table does not hold.
  uint16_t UnicodeFromCid(uint32_t cid) const;

 private:
  int32_t charset_;
  const uint16_t* builtin_ = nullptr;
  uint32_t builtin_count_ = 0;
  CidInfoBlob blob_;
};
