/*
 * Finds one string in a font's big-endian name table by scanning its records in order, checking
 * each record and the text it points to against the table size before reading them.
 */
#include "graphics/name_table.h"

#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kRecordSize = 12;
constexpr uint16_t kMacintoshPlatform = 1;
constexpr uint16_t kRomanEncoding = 0;
constexpr uint16_t kPostScriptNameId = 6;

}  // namespace

ByteString MacintoshPostScriptName(const uint8_t* table, uint32_t size) {
  if (!table || size < kHeaderSize) return ByteString();
  const uint32_t count = LoadBigEndian16(table + 2);
  const uint32_t strings = LoadBigEndian16(table + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = kHeaderSize + uint64_t{i} * kRecordSize;
    // A count larger than the table can hold ends the search: in 30 bytes, records start at 6 and
    // 18, and a third would need 42.
    if (at + kRecordSize > size) break;
    const uint8_t* record = table + at;
    if (LoadBigEndian16(record) != kMacintoshPlatform ||
        LoadBigEndian16(record + 2) != kRomanEncoding ||
        LoadBigEndian16(record + 6) != kPostScriptNameId) {
      continue;
    }
    const uint32_t length = LoadBigEndian16(record + 8);
    const uint64_t start = uint64_t{strings} + LoadBigEndian16(record + 10);
    // The first match decides: if its text runs past the table, later records are not tried.
    if (start + length > size) return ByteString();
    return ByteString(table + start, static_cast<int32_t>(length));
  }
  return ByteString();
}
