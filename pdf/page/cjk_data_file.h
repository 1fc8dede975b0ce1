// The open CJK data file: its directory, checked against the file when it
// opens, and its entries read (and inflated) by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_string_view.h"
#include "base/memory_manager.h"

class FileRead;

// An entry's bytes.
struct CjkEntryData {
  std::unique_ptr<uint8_t, MemFreeDeleter> bytes;
  uint32_t size = 0;
};

class CjkDataFile : public ManagedObject {
 public:
  // Takes the file; null (the file released) when the header cannot be
  // read, its magic is not "KVFC" or its directory passes the end.
  static CjkDataFile* Open(FileRead* file);
  ~CjkDataFile();
  CjkDataFile(const CjkDataFile&) = delete;
  CjkDataFile& operator=(const CjkDataFile&) = delete;

  // The bytes of the entry named `name` (compared without regard to ASCII
  // case), inflated when compressed; false when there is none or it cannot
  // be read. Entries without a NUL in their name, or whose bytes pass the
  // end of the file, count as absent.
  bool ReadEntry(ByteStringView name, CjkEntryData* out) const;

 private:
  struct Entry {
    char name[64];
    uint32_t offset;
    uint32_t size;
    bool compressed;
  };

  explicit CjkDataFile(FileRead* file) : file_(file) {}
  bool ReadDirectory();

  FileRead* file_;
  std::vector<Entry, ManagedAllocator<Entry>> entries_;
};
