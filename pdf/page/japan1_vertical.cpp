/*
 * Looks up a CID's vertical adjustment by binary search in a shared table and unpacks its bytes
 * into a matrix.
 */
#include "pdf/page/japan1_vertical.h"

#include <algorithm>

namespace {

// Thus 127 gives 1, 128 gives -1 and 255 gives 0.
float ByteValue(uint8_t byte) { return (byte < 128 ? byte : byte - 255) / 127.0f; }

}  // namespace

Japan1VerticalTable& Japan1Vertical() {
  // One table serves all callers, so a change through the returned reference affects later
  // lookups.
  static Japan1VerticalTable table;
  return table;
}

const Japan1VerticalEntry* FindJapan1Vertical(uint16_t cid) {
  const Japan1VerticalTable& table = Japan1Vertical();
  const Japan1VerticalEntry* end = table.entries + table.count;
  const Japan1VerticalEntry* found = std::lower_bound(
      table.entries, end, cid, [](const Japan1VerticalEntry& e, uint16_t c) { return e.cid < c; });
  // lower_bound yields the first CID not below the one sought, which may be a different one.
  return found != end && found->cid == cid ? found : nullptr;
}

Matrix Japan1VerticalMatrix(const Japan1VerticalEntry& entry) {
  const uint8_t* m = entry.matrix;
  return Matrix(ByteValue(m[0]), ByteValue(m[1]), ByteValue(m[2]), ByteValue(m[3]),
                ByteValue(m[4]) * 1000, ByteValue(m[5]) * 1000);
}
