#include "pdf/page/builtin_cjk_data.h"

namespace {

// The index of the last entry whose key is at most `key`, or -1. Each entry
// is `stride` units whose first `key_units` (1 or 2) units form its key.
int64_t LastAtMost(const uint16_t* entries, uint32_t count, uint32_t stride, int key_units,
                   uint32_t key) {
  auto key_of = [&](uint32_t index) -> uint32_t {
    const uint16_t* entry = entries + static_cast<size_t>(index) * stride;
    return key_units == 2 ? static_cast<uint32_t>(entry[0]) << 16 | entry[1] : entry[0];
  };
  int64_t low = 0, high = static_cast<int64_t>(count) - 1, found = -1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    if (key_of(static_cast<uint32_t>(middle)) <= key) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

// The CID from one table, or false when it does not hold the code.
bool LookUp(const BuiltinCMapTable& table, uint32_t code, uint16_t* cid) {
  const bool wide = code > 0xFFFF;
  if (wide != table.wide_codes || !table.entries) return false;
  const bool ranges = table.kind == 2;
  // Wide entries lead with the code's high half.
  const int key_units = wide ? 2 : 1;
  const uint32_t stride = (ranges ? 3 : 2) + (wide ? 1 : 0);
  const int64_t index = LastAtMost(table.entries, table.entry_count, stride, key_units, code);
  if (index < 0) return false;
  const uint16_t* entry = table.entries + static_cast<size_t>(index) * stride;
  const uint16_t* rest = entry + key_units;
  const uint32_t key = wide ? static_cast<uint32_t>(entry[0]) << 16 | entry[1] : entry[0];
  if (!ranges) {
    if (key != code) return false;
    *cid = rest[0];
    return true;
  }
  // Range entries: the key is the low code; `rest` is {high, first CID}.
  const uint32_t low = key;
  const uint32_t high = (code & 0xFFFF0000u) | rest[0];
  if (code > high) return false;
  *cid = static_cast<uint16_t>(rest[1] + (code - low));
  return true;
}

}  // namespace

uint16_t BuiltinCMapCid(const BuiltinCMap& cmap, uint32_t code) {
  uint16_t cid = 0;
  for (uint32_t i = 0; i < cmap.table_count; ++i) {
    if (LookUp(cmap.tables[i], code, &cid)) return cid;
  }
  return 0;
}
