/*
 * Builds JBIG2 byte strings by appending big-endian fields to vectors. The page and region helpers
 * return a data part, which a caller stores in a TestSegment; Header() then derives the header
 * from that segment's fields, and Sequential or RandomAccess joins headers with data. FileHeader's
 * bytes go in front of either result. Values are written as given, without checks.
 */
#include "tests/codec/jbig2/segment_writer.h"

namespace kqtest {

void PutU32(ByteVector* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

void PutU16(ByteVector* out, uint32_t value) {
  out->push_back(uint8_t(value >> 8));
  out->push_back(uint8_t(value));
}

ByteVector TestSegment::Header() const {
  ByteVector out;
  PutU32(&out, number);
  out.push_back(uint8_t(type | (long_page_field ? 0x40 : 0)));
  const uint32_t count = uint32_t(referred.size());
  if (count > 4 || long_referred_count) {
    // The long form holds the count below three set bits, then one retention bit per referred
    // segment plus one for this segment, rounded up to bytes: 5 references take 1 byte, 8 take 2.
    PutU32(&out, 0xE0000000u | count);
    out.insert(out.end(), (count + 8) / 8, 0);  // retention flags
  } else {
    out.push_back(uint8_t(count << 5));
  }
  for (uint32_t value : referred) {
    // The width follows this segment's own number, not the referred values: segment 256 writes one
    // byte per reference, segment 257 two. That suffices because a segment refers only to lower
    // numbers.
    if (number <= 256) {
      out.push_back(uint8_t(value));
    } else if (number <= 65536) {
      PutU16(&out, value);
    } else {
      PutU32(&out, value);
    }
  }
  if (long_page_field) {
    PutU32(&out, page);
  } else {
    out.push_back(uint8_t(page));
  }
  PutU32(&out, unknown_length ? 0xFFFFFFFFu : uint32_t(data.size()));
  return out;
}

ByteVector PageInfoData(uint32_t width, uint32_t height, int default_pixel, bool striped,
                        uint16_t max_stripe) {
  ByteVector out;
  PutU32(&out, width);
  PutU32(&out, height);
  PutU32(&out, 0);
  PutU32(&out, 0);
  out.push_back(uint8_t(default_pixel ? 4 : 0));
  // The striped flag is bit 15, so max_stripe must stay below 0x8000 or it would set the flag
  // itself; striped with 64 gives 0x8040.
  PutU16(&out, (striped ? 0x8000u : 0u) | max_stripe);
  return out;
}

ByteVector RegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t op) {
  ByteVector out;
  PutU32(&out, width);
  PutU32(&out, height);
  PutU32(&out, x);
  PutU32(&out, y);
  out.push_back(op);
  return out;
}

ByteVector GenericRegionData(const ByteVector& region_info, int gb_template, bool tpgdon, bool mmr,
                             const int* at, const ByteVector& coded) {
  ByteVector out = region_info;
  out.push_back(uint8_t((mmr ? 1 : 0) | gb_template << 1 | (tpgdon ? 8 : 0)));
  // MMR coding has no adaptive pixels, so `at` is not read then. Template 0 has four x, y pairs,
  // the others one.
  if (!mmr) {
    const int at_bytes = gb_template == 0 ? 8 : 2;
    for (int i = 0; i < at_bytes; i++) out.push_back(uint8_t(int8_t(at[i])));
  }
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

ByteVector RefinementRegionData(const ByteVector& region_info, int gr_template, bool tpgron,
                                const int* at, const ByteVector& coded) {
  ByteVector out = region_info;
  out.push_back(uint8_t(gr_template | (tpgron ? 2 : 0)));
  if (gr_template == 0) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(int8_t(at[i])));
  }
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

ByteVector Sequential(const std::vector<TestSegment>& segments) {
  ByteVector out;
  for (const TestSegment& segment : segments) {
    const ByteVector header = segment.Header();
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), segment.data.begin(), segment.data.end());
  }
  return out;
}

ByteVector RandomAccess(const std::vector<TestSegment>& segments) {
  ByteVector out;
  for (const TestSegment& segment : segments) {
    const ByteVector header = segment.Header();
    out.insert(out.end(), header.begin(), header.end());
  }
  for (const TestSegment& segment : segments)
    out.insert(out.end(), segment.data.begin(), segment.data.end());
  return out;
}

ByteVector FileHeader(bool sequential, uint32_t pages) {
  ByteVector out = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  out.push_back(uint8_t((sequential ? 1 : 0) | (pages == 0 ? 2 : 0)));
  if (pages != 0) PutU32(&out, pages);
  return out;
}

}  // namespace kqtest
