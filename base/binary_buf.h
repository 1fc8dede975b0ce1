// Growable byte buffer: the output buffer of the writers and encoders.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class ByteString;

class BinaryBuf : public ManagedObject {
 public:
  BinaryBuf() = default;
  ~BinaryBuf();
  BinaryBuf(const BinaryBuf&) = delete;
  BinaryBuf& operator=(const BinaryBuf&) = delete;

  // Sets the grow step and makes room for `size` bytes in all (plus a step).
  void EstimateSize(int32_t size, int32_t grow_step);
  // Makes room for `extra` more bytes: when they do not fit, the capacity
  // becomes size + extra + the grow step (0: a quarter of the capacity, at
  // least 128 bytes).
  void ExpandBuf(int32_t extra);
  // Appends `count` bytes; a null source only reserves them (the size grows
  // and the bytes stay unset).
  void AppendBlock(const void* data, int32_t count);
  // Inserts `count` bytes at `position` (clamped to the size); a null source
  // leaves the opened bytes unset.
  void InsertBlock(int32_t position, const void* data, int32_t count);
  // A copy of the bytes; empty when the buffer is.
  ByteString GetByteString() const;
  // Hands the data to the caller (who frees it with MemFree); the buffer is
  // left empty with its grow step.
  uint8_t* DetachBuffer();
  // Gives back the room past the size, for data kept long after it is
  // written; an empty buffer keeps no block.
  void ShrinkToSize();

  uint8_t* GetBuffer() const { return data_; }
  int32_t GetSize() const { return size_; }
  int32_t GetCapacity() const { return capacity_; }

 private:
  int32_t grow_step_ = 0;
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};
