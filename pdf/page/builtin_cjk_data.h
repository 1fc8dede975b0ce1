// CMaps and CID-to-Unicode tables compiled into the program, one list per
// charset, held by the font globals. None ship: while the lists are empty,
// every CMap and charset table comes from the CJK data file.
#pragma once

#include <cstddef>
#include <cstdint>

// One sorted table of a compiled CMap. Codes below 0x10000: kind 1 entries
// {code, CID}, kind 2 entries {low, high, first CID}. Wider codes: kind 1
// entries {code's high 16 bits, low 16 bits, CID}, kind 2 entries {high 16
// bits, low, high, first CID}. All sorted by code.
struct BuiltinCMapTable {
  uint16_t kind;
  bool wide_codes;
  const uint16_t* entries;
  uint32_t entry_count;
};

struct BuiltinCMap {
  const char* name;
  const BuiltinCMapTable* tables;  // searched in turn
  uint32_t table_count;
};

// The CID of the code: the first table that holds it answers; 0 for none.
uint16_t BuiltinCMapCid(const BuiltinCMap& cmap, uint32_t code);

struct BuiltinCharsetData {
  const BuiltinCMap* cmaps = nullptr;
  uint32_t cmap_count = 0;
  const uint16_t* cid_to_unicode = nullptr;  // Unicode value by CID
  uint32_t cid_count = 0;
};
