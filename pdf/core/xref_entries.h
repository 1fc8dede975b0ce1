// The cross-reference entries of a parsed file by object number: each
// object's type, file offset (or object stream number) and generation.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

enum PdfXrefType : uint8_t {
  kPdfXrefFree = 0,
  kPdfXrefInFile = 1,
  kPdfXrefCompressed = 2,  // inside an object stream; the offset is the stream's number
  kPdfXrefObjectStream = 255,  // an object stream that holds compressed objects
};

class PdfXrefEntries {
 public:
  // The highest object number a file may use; a section that needs more is
  // unusable.
  static constexpr uint32_t kMaxObjNum = 16777216;
  static constexpr uint32_t kMaxCount = kMaxObjNum + 1;

  uint32_t GetCount() const { return static_cast<uint32_t>(types_.size()); }
  bool Has(uint32_t objnum) const { return objnum < GetCount(); }
  // The caller keeps `objnum` below the count.
  uint8_t GetType(uint32_t objnum) const { return types_[objnum]; }
  uint32_t GetOffset(uint32_t objnum) const { return offsets_[objnum]; }
  uint16_t GetGeneration(uint32_t objnum) const { return generations_[objnum]; }

  void Set(uint32_t objnum, uint8_t type, uint32_t offset, uint16_t generation) {
    types_[objnum] = type;
    offsets_[objnum] = offset;
    generations_[objnum] = generation;
  }
  void SetType(uint32_t objnum, uint8_t type) { types_[objnum] = type; }
  void SetOffset(uint32_t objnum, uint32_t offset) { offsets_[objnum] = offset; }

  // `count` entries, every one free; false (and no entries) past kMaxCount.
  bool Reset(uint32_t count);
  // Room for `count` entries, new ones free; false past kMaxCount.
  bool Grow(uint32_t count);
  // No entries, and their memory freed.
  void Clear();

 private:
  template <typename T>
  using Array = std::vector<T, ManagedAllocator<T>>;

  Array<uint32_t> offsets_;
  Array<uint8_t> types_;
  Array<uint16_t> generations_;
};
