// Map of 32-bit keys to 32-bit values: pairs kept in ascending unsigned key
// order in one buffer and found by bisection.
#pragma once

#include <cstdint>

#include "base/binary_buf.h"
#include "base/memory_manager.h"

class DWordMap : public ManagedObject {
 public:
  // True and the value when the key is present.
  bool Lookup(uint32_t key, uint32_t& value) const;
  void SetAt(uint32_t key, uint32_t value);
  // Positions are 1-based pair indices; 0 is the end.
  int32_t GetStartPosition() const { return GetCount() > 0 ? 1 : 0; }
  void GetNextAssoc(int32_t& position, uint32_t& key, uint32_t& value) const;
  // Reserves room for `bytes` bytes of pairs.
  void EstimateSize(int32_t bytes, int32_t grow_step) { buffer_.EstimateSize(bytes, grow_step); }

  int32_t GetCount() const { return buffer_.GetSize() / static_cast<int32_t>(sizeof(Pair)); }

 private:
  struct Pair {
    uint32_t key;
    uint32_t value;
  };

  // Index of the pair holding `key`, or where it would be inserted.
  int32_t Bisect(uint32_t key, bool& found) const;
  Pair* pairs() const { return reinterpret_cast<Pair*>(buffer_.GetBuffer()); }

  BinaryBuf buffer_;
};
