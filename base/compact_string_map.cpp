/*
 * Keeps key and value entries in a segmented array and finds them by a linear walk. The marker
 * byte of an entry tells whether its key is inline, in an owned heap block or removed, and
 * matching, storing and freeing all depend on it. Removal frees a long key but leaves the entry in
 * place, so the positions of other entries stay valid; the iteration calls step over such gaps and
 * SetAt fills them.
 */
#include "base/compact_string_map.h"

#include <cstring>

namespace {

constexpr uint16_t kEntriesPerSegment = 8;
constexpr uint8_t kIndexSize = 8;

}  // namespace

CompactStringMap::CompactStringMap()
    : entries_(sizeof(Entry), kEntriesPerSegment, kIndexSize) {}

CompactStringMap::~CompactStringMap() { RemoveAll(); }

// The length sits in key_bytes, right after the one-byte marker and so not aligned for an int32_t;
// memcpy reads it without an aligned access.
int32_t CompactStringMap::LongKeyLength(const Entry& entry) {
  int32_t length;
  std::memcpy(&length, entry.key_bytes, sizeof(length));
  return length;
}

bool CompactStringMap::KeyMatches(const Entry& entry, ByteStringView key) {
  const int32_t length = key.GetLength();
  if (length > kInlineKeyLength) {
    return entry.marker == kLongKey && LongKeyLength(entry) == length &&
           std::memcmp(entry.long_key, key.GetPtr(), length) == 0;
  }
  // An inline length is 0 to 7, so this comparison also rejects removed entries (254) and long
  // keys (255).
  return entry.marker == length &&
         (length == 0 || std::memcmp(entry.key_bytes, key.GetPtr(), length) == 0);
}

// Overwrites the entry without freeing anything, so an entry passed here must not own a long key.
// A 7-byte key stays inline; an 8-byte key gets its own block and leaves the number 8 in
// key_bytes.
void CompactStringMap::StoreKey(Entry& entry, ByteStringView key) {
  const int32_t length = key.GetLength();
  std::memset(entry.key_bytes, 0, sizeof(entry.key_bytes));
  if (length <= kInlineKeyLength) {
    entry.marker = static_cast<uint8_t>(length);
    if (length > 0) std::memcpy(entry.key_bytes, key.GetPtr(), length);
    entry.long_key = nullptr;
    return;
  }
  entry.marker = kLongKey;
  std::memcpy(entry.key_bytes, &length, sizeof(length));
  entry.long_key = static_cast<uint8_t*>(MemAllocOrDie(length));
  std::memcpy(entry.long_key, key.GetPtr(), length);
}

ByteString CompactStringMap::KeyOf(const Entry& entry) {
  if (entry.marker == kLongKey) return ByteString(entry.long_key, LongKeyLength(entry));
  if (entry.marker <= kInlineKeyLength) return ByteString(entry.key_bytes, entry.marker);
  return ByteString();
}

CompactStringMap::Entry* CompactStringMap::Find(ByteStringView key) const {
  struct Search {
    ByteStringView key;
  } search = {key};
  // The callback returns true to go on, so the walk stops at the matching entry and yields it, or
  // null when there is none.
  return static_cast<Entry*>(entries_.Iterate(
      [](void* parameter, void* unit) {
        return !KeyMatches(*static_cast<Entry*>(unit), static_cast<Search*>(parameter)->key);
      },
      &search));
}

bool CompactStringMap::Lookup(ByteStringView key, void*& value) const {
  const Entry* entry = Find(key);
  if (!entry) return false;
  value = entry->value;
  return true;
}

void CompactStringMap::SetAt(ByteStringView key, void* value) {
  struct Search {
    ByteStringView key;
    Entry* first_removed;
  } search = {key, nullptr};
  Entry* entry = static_cast<Entry*>(entries_.Iterate(
      [](void* parameter, void* unit) {
        auto* search = static_cast<Search*>(parameter);
        auto* entry = static_cast<Entry*>(unit);
        // The walk goes on past a removed entry, since the key may still be in a later one;
        // reusing the gap at once could store the key twice.
        if (entry->marker == kRemoved && !search->first_removed) search->first_removed = entry;
        return !KeyMatches(*entry, search->key);
      },
      &search));
  if (!entry) {
    entry = search.first_removed ? search.first_removed : static_cast<Entry*>(entries_.Add());
    StoreKey(*entry, key);
  }
  entry->value = value;
}

// If the key is present after all, Lookup keeps finding the earlier entry, and this one shows only
// once that is removed.
void CompactStringMap::AddValue(ByteStringView key, void* value) {
  auto* entry = static_cast<Entry*>(entries_.Add());
  StoreKey(*entry, key);
  entry->value = value;
}

void CompactStringMap::RemoveKey(ByteStringView key) {
  Entry* entry = Find(key);
  if (!entry) return;
  // Only a long key owns memory. Freeing it here is what lets SetAt later store a new key over the
  // entry.
  if (entry->marker == kLongKey) MemFree(entry->long_key);
  entry->long_key = nullptr;
  entry->marker = kRemoved;
}

int32_t CompactStringMap::SkipRemoved(int32_t position) const {
  for (; position <= entries_.GetSize(); ++position)
    if (EntryAt(position)->marker != kRemoved) return position;
  return 0;
}

int32_t CompactStringMap::GetStartPosition() const { return SkipRemoved(1); }

void CompactStringMap::GetNextAssoc(int32_t& position, ByteString& key, void*& value) const {
  const Entry* entry = EntryAt(position);
  if (!entry) {
    position = 0;
    key.Empty();
    value = nullptr;
    return;
  }
  key = KeyOf(*entry);
  value = entry->value;
  // The step happens after key and value are read, and gives 0 when only removed entries follow,
  // which ends the caller's loop.
  position = SkipRemoved(position + 1);
}

void* CompactStringMap::GetNextValue(int32_t& position) const {
  const Entry* entry = EntryAt(position);
  if (!entry) {
    position = 0;
    return nullptr;
  }
  position = SkipRemoved(position + 1);
  return entry->value;
}

void CompactStringMap::RemoveAll() {
  // The long keys are freed first, while the entries holding their pointers still exist. Returning
  // true each time makes the walk visit every entry.
  entries_.Iterate(
      [](void*, void* unit) {
        auto* entry = static_cast<Entry*>(unit);
        if (entry->marker == kLongKey) MemFree(entry->long_key);
        return true;
      },
      nullptr);
  entries_.RemoveAll();
}
