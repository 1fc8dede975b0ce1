// The byte-driven state machine of the scan that rebuilds the cross-
// reference data of a damaged file: it finds "N G obj" and "trailer" where
// white space precedes them.
#pragma once

#include <cstdint>

class RebuildScanner {
 public:
  struct Found {
    enum Kind { kNothing, kObject, kTrailer } kind = kNothing;
    uint32_t objnum = 0;      // object: capped one past kMaxObjNum
    uint32_t generation = 0;  // object: capped the same way
    // Object: where its number begins. Trailer: the byte after the keyword.
    uint32_t position = 0;
  };

  // Scans `count` bytes, the first at `position`, and stops after a find;
  // returns how many bytes it took (the byte that ends a find is left for
  // the next call).
  uint32_t Scan(const uint8_t* bytes, uint32_t count, uint32_t position, Found& found);
  // Starts afresh, as before the first byte: after the scan jumps.
  void Restart() { state_ = kIdle; }

 private:
  enum State : uint8_t {
    kIdle,         // waiting for white space
    kReady,        // after white space: a number or "trailer" may start
    kObjNum,
    kAfterObjNum,
    kGeneration,
    kAfterGeneration,
    kKeywordO,
    kKeywordOb,
    kKeywordObj,
    kTrailer,      // matching "trailer"
  };

  State state_ = kIdle;
  uint32_t objnum_ = 0;
  uint32_t objnum_start_ = 0;
  uint32_t generation_ = 0;
  uint32_t generation_start_ = 0;
  uint32_t matched_ = 0;  // bytes of "trailer" matched
};
