// Vertical adjustments of Japan1 glyphs drawn by a substitute face: for
// some CIDs, a matrix that moves the horizontal glyph's box where the
// vertical form lies. No public source gives the entries, so the table
// ships empty; it can be given one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry.h"

struct Japan1VerticalEntry {
  uint16_t cid;
  // Matrix a, b, c, d, e, f: a byte b stands for b / 127, or (b - 255) /
  // 127 from 128 up; e and f are then thousandths of an em (× 1000).
  uint8_t matrix[6];
};

struct Japan1VerticalTable {
  const Japan1VerticalEntry* entries = nullptr;  // sorted by CID
  size_t count = 0;
};

// The table in use; empty unless set.
Japan1VerticalTable& Japan1Vertical();

// The entry of the CID; null for none.
const Japan1VerticalEntry* FindJapan1Vertical(uint16_t cid);
// The entry's matrix.
Matrix Japan1VerticalMatrix(const Japan1VerticalEntry& entry);
