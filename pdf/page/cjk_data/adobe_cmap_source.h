// Reads the parts of an Adobe CMap resource file that the CJK data file
// keeps: the CMap it builds on (usecmap), its CID mappings (cidchar and
// cidrange) and its Unicode mappings (bfchar and bfrange, in the CID-to-
// Unicode CMaps).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cjkdata {

// Codes low to high, of `bytes` bytes each, map to first_cid, first_cid + 1, ...
struct CidMapping {
  uint32_t low;
  uint32_t high;
  int bytes;
  uint32_t first_cid;
};

// A code maps to the UTF-16 units `units`.
struct UnicodeMapping {
  uint32_t code;
  std::vector<uint16_t> units;
};

struct AdobeCMapSource {
  std::string parent;  // the usecmap name, empty for none
  std::vector<CidMapping> cids;
  std::vector<UnicodeMapping> unicodes;  // bfrange expanded code by code
};

// Parses the text of a CMap resource.
AdobeCMapSource ParseAdobeCMap(const std::string& text);

}  // namespace cjkdata
