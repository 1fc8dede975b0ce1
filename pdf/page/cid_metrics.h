// The W and W2 arrays of a CID font: values per CID (one width, or the
// vertical advance and origin), where the first entry that holds a CID is
// the one that counts. Looking a CID up takes a binary search.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class PdfArray;

class CidMetrics {
 public:
  // `values` per CID: 1 for W, 3 for W2.
  explicit CidMetrics(int values) : values_(values) {}

  // Reads the array: a number starts an entry at that CID; then an array
  // gives `values` numbers for each CID from it on, or a second number
  // gives the last CID and `values` numbers give every CID between.
  void Load(const PdfArray* array);
  bool IsEmpty() const { return segments_.empty(); }
  // The CID's values; null when no entry holds it.
  const int32_t* Find(uint16_t cid) const;

 private:
  struct Entry {
    uint32_t first;
    uint32_t last;
    int32_t values[3];
  };
  // Part of an entry that no earlier entry covers.
  struct Segment {
    uint16_t first;
    uint16_t last;
    uint32_t entry;
  };

  void Add(int64_t first, int64_t last, const int32_t* values);

  int values_;
  std::vector<Entry, ManagedAllocator<Entry>> entries_;
  std::vector<Segment, ManagedAllocator<Segment>> segments_;  // sorted by first
};
