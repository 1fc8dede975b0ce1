// The code-space ranges of an embedded CMap, and whether bytes read so far
// form a code of one of them. Codes of one and two bytes are answered from
// a table made once; the few ranges of three and four bytes are searched.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class CMapCodeSpace {
 public:
  // Codes of `byte_count` bytes whose every byte lies within its bounds.
  struct Range {
    uint8_t byte_count;
    uint8_t low[4];
    uint8_t high[4];
  };

  // Replaces the ranges; every range keeps its own byte count.
  void Set(std::vector<Range, ManagedAllocator<Range>> ranges);
  void Clear();
  bool Contains(const uint8_t* bytes, int count) const;

 private:
  std::vector<Range, ManagedAllocator<Range>> long_ranges_;
  // One flag per code of one byte (0-255), then per code of two (256 + code).
  std::vector<uint8_t, ManagedAllocator<uint8_t>> short_codes_;
};
