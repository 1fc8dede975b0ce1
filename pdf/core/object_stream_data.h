// The decoded data of one object stream and where each of its objects
// begins, read once when the stream is first needed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class PdfStream;

class PdfObjectStreamData : public ManagedObject {
 public:
  // Decodes the stream and reads its N pairs of (object number, offset);
  // a null stream gives an object stream without objects.
  explicit PdfObjectStreamData(const PdfStream* stream);
  ~PdfObjectStreamData();
  PdfObjectStreamData(const PdfObjectStreamData&) = delete;
  PdfObjectStreamData& operator=(const PdfObjectStreamData&) = delete;

  // Whether the members could not be read for lack of memory.
  bool OutOfMemory() const { return out_of_memory_; }

  const uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }

  // The objects the stream lists, in stream order (a number may repeat).
  uint32_t GetMemberCount() const { return static_cast<uint32_t>(members_.size()); }
  uint32_t GetMemberObjNum(uint32_t index) const { return members_[index].objnum; }

  // Where the object's text begins in the data, and where the next object
  // of the stream begins (the data's end for the last); false when the
  // stream holds no such object. Both may lie past the data's end.
  bool Find(uint32_t objnum, uint64_t& start, uint64_t& end) const;

 private:
  struct Member {
    uint32_t objnum;
    uint32_t offset;  // from First
  };
  template <typename T>
  using Array = std::vector<T, ManagedAllocator<T>>;

  void ReadMembers(uint32_t count);

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t first_ = 0;
  bool out_of_memory_ = false;
  Array<Member> members_;      // in stream order
  Array<uint32_t> by_number_;  // indices into members_, by object number
};
