/*
 * Turns a W or W2 array into a searchable table. Load lists the entries in array order, which
 * decides who wins an overlap, then cuts them into disjoint segments sorted by CID, each pointing
 * back to its entry's values. Find reads only the result, so it gives null until Load has run.
 */
#include "pdf/page/cid_metrics.h"

#include <algorithm>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/code_range_filler.h"

namespace {

constexpr int64_t kLastCid = 0xFFFF;

bool IsNumber(const PdfObject* object) { return object && object->AsNumber(); }

}  // namespace

void CidMetrics::Add(int64_t first, int64_t last, const int32_t* values) {
  // A range that starts outside the CIDs or runs backwards is dropped; one that runs past the last
  // CID is cut there.
  if (first < 0 || first > kLastCid || last < first) return;
  Entry entry{static_cast<uint32_t>(first), static_cast<uint32_t>(std::min(last, kLastCid)), {}};
  std::copy(values, values + values_, entry.values);
  entries_.push_back(entry);
}

void CidMetrics::Load(const PdfArray* array) {
  entries_.clear();
  segments_.clear();
  if (!array) return;
  const int32_t count = static_cast<int32_t>(array->GetCount());
  int32_t values[3] = {};
  for (int32_t i = 0; i < count;) {
    const PdfObject* start = array->GetElementValue(i++);
    if (!IsNumber(start) || i >= count) continue;
    const int64_t first = start->GetInteger();
    const PdfObject* next = array->GetElementValue(i++);
    if (const PdfArray* list = next ? next->AsArray() : nullptr) {
      // Numbers left over after the last full group are ignored: seven numbers in a W2 list cover
      // two CIDs.
      const int32_t groups = static_cast<int32_t>(list->GetCount()) / values_;
      for (int32_t g = 0; g < groups; ++g) {
        for (int v = 0; v < values_; ++v) values[v] = list->GetInteger(g * values_ + v);
        Add(first + g, first + g, values);
      }
    } else if (IsNumber(next) && count - i >= values_) {
      for (int v = 0; v < values_; ++v) values[v] = array->GetInteger(i++);
      Add(first, next->GetInteger(), values);
    }
  }
  if (entries_.empty()) return;
  // Entries go in array order, so an earlier one keeps its CIDs: 10-20 followed by 15-30 leaves
  // the second only 21-30.
  CodeRangeFiller filler(kLastCid + 1);
  for (uint32_t e = 0; e < entries_.size(); ++e) {
    filler.Take(entries_[e].first, entries_[e].last, [&](uint32_t first, uint32_t last) {
      segments_.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last), e});
    });
  }
  std::sort(segments_.begin(), segments_.end(),
            [](const Segment& a, const Segment& b) { return a.first < b.first; });
}

const int32_t* CidMetrics::Find(uint16_t cid) const {
  auto after = std::upper_bound(segments_.begin(), segments_.end(), cid,
                                [](uint16_t value, const Segment& s) { return value < s.first; });
  // The segment before the first one that starts beyond the CID is the only one that can hold it.
  // Its end is still checked, since there may be a gap.
  if (after == segments_.begin()) return nullptr;
  const Segment& segment = *(after - 1);
  return cid <= segment.last ? entries_[segment.entry].values : nullptr;
}
