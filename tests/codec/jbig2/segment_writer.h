// Assembles JBIG2 streams for the tests (ITU-T T.88 clause 7 and Annex D):
// segment headers in every form, region and page segments, and files in
// both organisations.
#pragma once

#include <cstdint>
#include <vector>

namespace kqtest {

using ByteVector = std::vector<uint8_t>;

void PutU32(ByteVector* out, uint32_t value);
void PutU16(ByteVector* out, uint32_t value);

struct TestSegment {
  uint32_t number = 0;
  uint8_t type = 0;
  std::vector<uint32_t> referred;
  uint32_t page = 1;
  bool long_page_field = false;
  bool long_referred_count = false;  // the 4-byte count even for few segments
  bool unknown_length = false;       // length 0xFFFFFFFF in the header
  ByteVector data;

  ByteVector Header() const;
};

// The 19 bytes of page information; height 0xFFFFFFFF with `striped`.
ByteVector PageInfoData(uint32_t width, uint32_t height, int default_pixel = 0,
                        bool striped = false, uint16_t max_stripe = 0);
// Region segment information: width, height, x, y, flags (the operator).
ByteVector RegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t op = 0);
// A generic region's data part after the region information: flags, AT
// bytes (arithmetic only), then the coded data.
ByteVector GenericRegionData(const ByteVector& region_info, int gb_template, bool tpgdon, bool mmr,
                             const int* at, const ByteVector& coded);
ByteVector RefinementRegionData(const ByteVector& region_info, int gr_template, bool tpgron,
                                const int* at, const ByteVector& coded);

// The segments one after the other (an embedded stream, or a sequential
// file's body).
ByteVector Sequential(const std::vector<TestSegment>& segments);
// All headers, then all data parts.
ByteVector RandomAccess(const std::vector<TestSegment>& segments);
// The file header: ID, flags, and the page count unless `pages` is 0.
ByteVector FileHeader(bool sequential, uint32_t pages);

}  // namespace kqtest
