// Writes the CJK data file: named entries, each stored as given or
// zlib-compressed, behind the header and directory the reader expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cjkdata {

class CjkDataWriter {
 public:
  // Adds an entry; false when compression fails or the name does not fit
  // its 64 bytes with the NUL.
  bool Add(const std::string& name, const std::string& body, bool compress);
  // The whole file.
  std::string Bytes() const;

 private:
  struct Entry {
    std::string name;
    std::string stored;
    bool compressed;
  };
  std::vector<Entry> entries_;
};

void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);

// A CMap entry's body of kind 2 ranges {first code, count, first CID}.
struct CidRange {
  uint16_t first_code;
  uint16_t count;
  uint16_t first_cid;
};
std::string CMapEntryBody(const std::vector<CidRange>& ranges);

// A charset entry's body: the Unicode value of each CID from 0.
std::string CharsetEntryBody(const std::vector<uint16_t>& unicode_by_cid);

}  // namespace cjkdata
