// Complete JBIG2 streams built with the test encoder, and our decoder run
// over them with a recording host.
#pragma once

#include <string>
#include <vector>

#include "codec/jbig2/jbig2_document.h"
#include "tests/codec/jbig2/recording_allocator.h"
#include "tests/codec/jbig2/segment_writer.h"
#include "tests/codec/jbig2/test_encoder.h"

namespace kqtest {

// A segment with the given data part and referred-to numbers.
TestSegment Segment(uint32_t number, uint8_t type, ByteVector data = {},
                    std::vector<uint32_t> referred = {});
// Page information for the image's size, then `regions`, then end of page,
// numbered from `first_number`.
std::vector<TestSegment> PageSegments(uint32_t width, uint32_t height,
                                      std::vector<TestSegment> regions, uint32_t first_number = 0);
// An immediate generic region (type 38) of the whole image at (x, y).
TestSegment GenericRegionSegment(const TestBitmap& image, const GenericOptions& options,
                                 uint32_t x = 0, uint32_t y = 0, uint8_t type = 38);
// The image coded with MMR through libtiff's Group 4 coder (ending in EOFB).
ByteVector EncodeMmr(const TestBitmap& image);
// The same region coded with MMR through libtiff's Group 4 coder.
TestSegment MmrRegionSegment(const TestBitmap& image, uint32_t x = 0, uint32_t y = 0,
                             uint8_t type = 38);
// A refinement region segment (operator REPLACE) coding `target` against
// `reference`.
TestSegment RefinementSegment(const TestBitmap& target, const TestBitmap& reference,
                              const RefinementOptions& options, uint32_t x, uint32_t y,
                              std::vector<uint32_t> referred, uint8_t type = 42);
// `page` with `image` written over it at (x0, y0), clipped.
TestBitmap Placed(const TestBitmap& page, const TestBitmap& image, int x0, int y0);
// An embedded stream holding one page that is exactly the image.
ByteVector GenericPageStream(const TestBitmap& image, const GenericOptions& options);

struct Jbig2Outcome {
  int result = 0;
  TestBitmap page;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};
// Decodes the first page into a new bitmap (DecodePage).
Jbig2Outcome DecodeOurs(const ByteVector& data, uint32_t organisation = kJbig2Embedded,
                        const ByteVector& globals = ByteVector(), uint64_t budget = 0);

}  // namespace kqtest
