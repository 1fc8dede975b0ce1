// An encoder's output block, grown through MemReallocEx with 64-bit sizes
// and never beyond the codec size limit. Writers reserve room, write into it
// through End() and then count what they wrote with Commit().
#pragma once

#include <cstdint>

class GrowableOutput {
 public:
  GrowableOutput() = default;
  ~GrowableOutput();
  GrowableOutput(const GrowableOutput&) = delete;
  GrowableOutput& operator=(const GrowableOutput&) = delete;

  // Makes room for at least `extra` bytes behind the data. False when that
  // passes the codec limit or the block cannot grow; the data stays as it
  // was.
  bool Reserve(uint64_t extra);
  // Counts `count` bytes written into the reserved room as data.
  void Commit(uint64_t count) { size_ += count; }

  uint8_t* End() { return data_ + size_; }
  uint64_t size() const { return size_; }
  uint64_t room() const { return capacity_ - size_; }

  // Hands the block to the caller, who frees it with MemFree; the output is
  // left empty.
  uint8_t* Detach(uint32_t* size);

 private:
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t capacity_ = 0;
};
