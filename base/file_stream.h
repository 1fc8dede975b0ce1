// The library's two file interfaces: the parser, the writer and the image
// route read through FileRead and write through FileWrite, whether the bytes
// lie in a file on disk or in a block of memory. Objects live on the library
// heap and are destroyed only through Release.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class FileRead : public ManagedObject {
 public:
  virtual uint32_t GetSize() = 0;
  // True when `size` bytes at `offset` were read into `buffer`.
  virtual bool ReadBlock(void* buffer, int64_t offset, uint32_t size) = 0;
  // Destroys the object and closes what it holds.
  virtual void Release() = 0;

 protected:
  FileRead() = default;
  ~FileRead() = default;
  FileRead(const FileRead&) = delete;
  FileRead& operator=(const FileRead&) = delete;
};

class FileWrite : public ManagedObject {
 public:
  // True when all `size` bytes were written.
  virtual bool WriteBlock(const void* data, uint32_t size) = 0;
  // Destroys the object and closes what it holds.
  virtual void Release() = 0;

 protected:
  FileWrite() = default;
  ~FileWrite() = default;
  FileWrite(const FileWrite&) = delete;
  FileWrite& operator=(const FileWrite&) = delete;
};
