#include "pdf/core/xref_entries.h"

#include <algorithm>

namespace {

// Grows by doubling, but never reserves past the limit: the arrays of a file
// at the limit stay well below the size of any single allocation we allow.
template <typename Array>
void GrowArray(Array& array, uint32_t count) {
  if (count > array.capacity()) {
    const size_t doubled = std::max<size_t>(array.capacity() * 2, 16);
    array.reserve(std::clamp<size_t>(doubled, count, PdfXrefEntries::kMaxCount));
  }
  array.resize(count);
}

}  // namespace

bool PdfXrefEntries::Reset(uint32_t count) {
  offsets_.clear();
  types_.clear();
  generations_.clear();
  return Grow(count);
}

void PdfXrefEntries::Clear() {
  Array<uint32_t>().swap(offsets_);
  Array<uint8_t>().swap(types_);
  Array<uint16_t>().swap(generations_);
}

bool PdfXrefEntries::Grow(uint32_t count) {
  if (count > kMaxCount) return false;
  if (count <= GetCount()) return true;
  GrowArray(offsets_, count);
  GrowArray(types_, count);
  GrowArray(generations_, count);
  return true;
}
