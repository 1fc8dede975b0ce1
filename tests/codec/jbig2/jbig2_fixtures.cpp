/*
 * Turns test bitmaps into JBIG2 segments and runs the decoder over the resulting bytes. The region
 * builders encode an image and put its region header in front, but leave the segment number unset;
 * `PageSegments` assigns the numbers and adds the page information and end of page around the
 * regions. `DecodeOurs` copies the pixels and messages into a plain result, so a test holds none
 * of the decoder's memory.
 */
#include "tests/codec/jbig2/jbig2_fixtures.h"

#include "codec/jbig2/jbig2_bitmap.h"
#include "tests/codec/fax_fixtures.h"

namespace kqtest {

TestSegment Segment(uint32_t number, uint8_t type, ByteVector data,
                    std::vector<uint32_t> referred) {
  TestSegment segment;
  segment.number = number;
  segment.type = type;
  segment.data = std::move(data);
  segment.referred = std::move(referred);
  return segment;
}

std::vector<TestSegment> PageSegments(uint32_t width, uint32_t height,
                                      std::vector<TestSegment> regions, uint32_t first_number) {
  std::vector<TestSegment> segments;
  TestSegment page;
  page.number = first_number;
  page.type = 48;
  page.data = PageInfoData(width, height);
  segments.push_back(page);
  // Numbers already set on the regions are overwritten, but `referred` lists are left alone and
  // must name the final numbers. With `first_number` 2 the page is 2, a single region 3 and the
  // end 4, which leaves 1 free for a global dictionary.
  uint32_t number = first_number + 1;
  for (TestSegment& region : regions) {
    region.number = number++;
    segments.push_back(region);
  }
  TestSegment end;
  end.number = number;
  end.type = 49;
  segments.push_back(end);
  return segments;
}

TestSegment GenericRegionSegment(const TestBitmap& image, const GenericOptions& options, uint32_t x,
                                 uint32_t y, uint8_t type) {
  TestSegment segment;
  segment.type = type;
  segment.data = GenericRegionData(RegionInfo(uint32_t(image.width), uint32_t(image.height), x, y),
                                   options.gb_template, options.typical_prediction, false,
                                   options.at, EncodeGeneric(image, options));
  return segment;
}

ByteVector EncodeMmr(const TestBitmap& image) {
  FaxImage fax;
  fax.width = image.width;
  fax.height = image.height;
  fax.pitch = (image.width + 7) / 8;
  fax.rows = PackRows(image, fax.pitch, false);
  for (uint8_t& byte : fax.rows) byte = uint8_t(~byte);  // fax rows are 1 = white
  return TiffFaxEncode(fax, TiffFax::kGroup4);
}

TestSegment MmrRegionSegment(const TestBitmap& image, uint32_t x, uint32_t y, uint8_t type) {
  TestSegment segment;
  segment.type = type;
  // MMR coding uses neither a template nor adaptive pixels, hence the 0 and the null pointer.
  segment.data = GenericRegionData(RegionInfo(uint32_t(image.width), uint32_t(image.height), x, y),
                                   0, false, true, nullptr, EncodeMmr(image));
  return segment;
}

TestSegment RefinementSegment(const TestBitmap& target, const TestBitmap& reference,
                              const RefinementOptions& options, uint32_t x, uint32_t y,
                              std::vector<uint32_t> referred, uint8_t type) {
  TestSegment segment;
  segment.type = type;
  segment.referred = std::move(referred);
  // The reference's pixels are not stored in the segment; the stream must supply the same ones
  // through `referred` or the page.
  segment.data = RefinementRegionData(
      RegionInfo(uint32_t(target.width), uint32_t(target.height), x, y, 4), options.gr_template,
      options.typical_prediction, options.at, EncodeRefinement(target, reference, options));
  return segment;
}

TestBitmap Placed(const TestBitmap& page, const TestBitmap& image, int x0, int y0) {
  TestBitmap result = page;
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      // Only the right and bottom edges are clipped, so `x0` and `y0` must not be negative.
      if (x0 + x < page.width && y0 + y < page.height) result.Set(x0 + x, y0 + y, image.Get(x, y));
    }
  }
  return result;
}

ByteVector GenericPageStream(const TestBitmap& image, const GenericOptions& options) {
  return Sequential(PageSegments(uint32_t(image.width), uint32_t(image.height),
                                 {GenericRegionSegment(image, options)}));
}

Jbig2Outcome DecodeOurs(const ByteVector& data, uint32_t organisation, const ByteVector& globals,
                        uint64_t budget) {
  RecordingAllocator host;
  Jbig2Outcome outcome;
  Jbig2Document* document = Jbig2Document::Create(&host, globals.data(), uint32_t(globals.size()),
                                                  data.data(), uint32_t(data.size()), organisation);
  if (!document) {
    outcome.result = 1;  // no context at all
    return outcome;
  }
  // A budget of 0 keeps the document's own limit; another has to be set before decoding starts.
  if (budget) document->SetMemoryBudget(budget);
  Jbig2Bitmap* page = nullptr;
  outcome.result = document->DecodePage(&page);
  // The page is read after the document is gone and needs its own release. Messages are copied
  // last, to include those from the cleanup.
  Jbig2Document::Destroy(document);
  if (page) outcome.page = FromJbig2(*page);
  Jbig2Bitmap::Release(page);
  outcome.errors = host.errors;
  outcome.warnings = host.warnings;
  return outcome;
}

}  // namespace kqtest
