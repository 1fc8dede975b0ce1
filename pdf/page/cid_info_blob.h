// A charset entry of the CJK data file: a record per CID, from first to
// last, whose first 16 bits are the CID's Unicode value.
#pragma once

#include <cstdint>

#include "pdf/page/cjk_data_file.h"

class CidInfoBlob {
 public:
  // Takes the entry's bytes; false (holding nothing) when they are too short
  // for the header or its magic is not "KVMP".
  bool Load(CjkEntryData entry);
  bool HasData() const { return entry_.bytes != nullptr; }
  void Clear() { entry_ = CjkEntryData(); }
  // The CID's record value; 0 for a CID outside first-last, or a record
  // that passes the end of the entry.
  uint16_t UnicodeFromCid(uint32_t cid) const;

 private:
  CjkEntryData entry_;
  uint32_t first_ = 0;
  uint32_t last_ = 0;
  uint32_t offset_ = 0;
  uint32_t record_size_ = 0;
};
