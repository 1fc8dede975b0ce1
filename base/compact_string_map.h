// Small map from byte strings to pointers (values are not owned), searched
// linearly: the key map of every PDF dictionary. Keys of up to 7 bytes live
// inside their entry and cost no allocation. Removed entries keep their
// place and are reused by a later SetAt, so iteration follows insertion.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/segmented_array.h"

class CompactStringMap : public ManagedObject {
 public:
  CompactStringMap();
  ~CompactStringMap();
  CompactStringMap(const CompactStringMap&) = delete;
  CompactStringMap& operator=(const CompactStringMap&) = delete;

  // True and the value of the first entry with the key.
  bool Lookup(ByteStringView key, void*& value) const;
  // Sets the value of the entry with the key; a new key takes the first
  // removed entry, or a new one at the end.
  void SetAt(ByteStringView key, void* value);
  // Appends an entry without searching, for callers that know the key is new.
  void AddValue(ByteStringView key, void* value);
  void RemoveKey(ByteStringView key);

  // Positions are 1-based entry indices; 0 is the end.
  int32_t GetStartPosition() const;
  void GetNextAssoc(int32_t& position, ByteString& key, void*& value) const;
  void* GetNextValue(int32_t& position) const;

  void RemoveAll();

 private:
  static constexpr uint8_t kLongKey = 255;
  static constexpr uint8_t kRemoved = 254;
  static constexpr int32_t kInlineKeyLength = 7;

  struct Entry {
    uint8_t marker;  // a length 0 to 7 for an inline key, kLongKey or kRemoved
    uint8_t key_bytes[kInlineKeyLength];  // the inline key, or a long key's length
    uint8_t* long_key;                    // owned copy of a long key
    void* value;
  };

  static int32_t LongKeyLength(const Entry& entry);
  static bool KeyMatches(const Entry& entry, ByteStringView key);
  static void StoreKey(Entry& entry, ByteStringView key);
  static ByteString KeyOf(const Entry& entry);

  Entry* EntryAt(int32_t position) const {
    return static_cast<Entry*>(entries_.GetAt(position - 1));
  }
  // The first position at or after `position` whose entry is not removed, or 0.
  int32_t SkipRemoved(int32_t position) const;
  Entry* Find(ByteStringView key) const;

  SegmentedArray entries_;
};
