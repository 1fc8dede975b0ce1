// The stream structure: file headers, segment headers, organisations, page
// information and the dispatch of segments, on hand-assembled streams.
#include <gtest/gtest.h>

#include "codec/jbig2/jbig2_generic_region.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/huffman_encoder.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"

namespace kqtest {
namespace {

// Takes segment number 0, so the segments that follow count from 1 unless a test renumbers the
// page.
TestSegment Page(uint32_t width, uint32_t height) {
  return Segment(0, 48, PageInfoData(width, height));
}

ByteVector Concat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const ByteVector& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const TestBitmap kImage = MakeTestBitmap(TestPattern::kText, 40, 24, 1);

// Type 38 is an immediate region, drawn on the page; tests pass 36 for an intermediate one, kept
// only for later segments to refer to, and 39 for an immediate lossless one.
TestSegment Region(uint32_t number, uint32_t x = 0, uint32_t y = 0, uint8_t type = 38) {
  TestSegment segment = GenericRegionSegment(kImage, NominalGeneric(0), x, y, type);
  segment.number = number;
  return segment;
}

struct ParserCase {
  const char* name;
  ByteVector data;
  uint32_t organisation;
  // In these cases -2 goes with data that ends too soon, -3 with segments that are malformed or
  // out of place, -4 with a wrong signature and -6 with an exceeded limit.
  int result;
  // Compared whole and in order, so an empty list also demands that nothing was reported.
  std::vector<std::string> errors;
};

TEST(Jbig2Parser, StreamsGiveTheirResultAndMessages) {
  // A segment may refer only to lower numbers, so its own number is refused too, although the
  // message says "greater". The failed header then adds a second message.
  TestSegment self = Segment(5, 62, {}, {5});
  // 64 references are the most accepted. All the numbers used lie below 100, so the count alone
  // decides. Only segment 0 exists in the stream, yet 64 references pass: a missing target matters
  // only to a segment that needs it.
  TestSegment many = Segment(100, 62);
  TestSegment most = Segment(100, 62);
  for (uint32_t i = 0; i < 65; i++) many.referred.push_back(i);
  for (uint32_t i = 0; i < 64; i++) most.referred.push_back(i);
  TestSegment five_op = Region(1);
  // The region information is four 4-byte fields, width, height, x and y, followed by the flags at
  // byte 16, whose low bits hold the operator. Operators 0 to 4 are defined.
  five_op.data[16] = 5;  // external combination operator 5
  ByteVector cut_page_info = PageInfoData(8, 8);
  // One byte short of the full 19: four 4-byte fields, a flags byte and a 2-byte striping field.
  cut_page_info.resize(18);
  TestSegment short_page = Segment(0, 48, cut_page_info);
  // Only the 17 bytes of region information, without the generic region's own flags byte.
  TestSegment short_region = Segment(1, 38, RegionInfo(8, 8, 0, 0));
  // Flags of 0 select template 0, which needs 4 bytes of adaptive pixel positions; only 2 follow.
  TestSegment short_refinement =
      Segment(1, 42, Concat({RegionInfo(8, 8, 0, 0), {0}, {0xFF, 0xFF}}));
  ByteVector cut_header = Segment(7, 62, {}, {1, 2, 3, 4, 5, 6}).Header();
  // The 4-byte data length ends the header, so this cut falls inside it. Well over 11 bytes
  // remain, so the parser does try to read a header; a tail of 10 bytes or fewer would be ignored,
  // as the next test shows.
  cut_header.resize(cut_header.size() - 3);
  ByteVector cut_file_header = FileHeader(true, 1);
  // A full header is 13 bytes: 8 of signature, 1 of flags and 4 of page count. Two bytes of the
  // count are left.
  cut_file_header.resize(11);

  // Some cases sit right at a boundary. The wrong signature differs only in its last byte, 0x0B
  // for 0x0A. The cut table has 8 bytes where its fixed fields take 9. The 4 GiB page keeps both
  // sides within 2^24, so only its size can stop it: 2^24 pixels are 2^21 bytes a row, and 2048
  // rows make 2^32 bytes, which would wrap to 0 in 32 bits.
  const ParserCase cases[] = {
      {"file of 7 bytes",
       {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A},
       kJbig2FileWithHeader,
       -2,
       {"file header too short."}},
      {"not a JBIG2 file",
       {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0B, 1},
       kJbig2FileWithHeader,
       -4,
       {"not jbig2 file"}},
      {"no flags byte",
       {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A},
       kJbig2FileWithHeader,
       -2,
       {"file header too short."}},
      {"page count cut", cut_file_header, kJbig2FileWithHeader, -2, {"file header too short."}},
      {"no page information",
       Concat({FileHeader(true, 1), Sequential({Segment(0, 51)})}),
       kJbig2FileWithHeader,
       -3,
       {}},
      {"empty embedded stream", {}, kJbig2Embedded, 3, {}},
      {"refers to itself",
       Sequential({Page(8, 8), self}),
       kJbig2Embedded,
       -2,
       {"The referred segment number is greater than this segment number.", "header too short."}},
      {"65 referred-to segments",
       Sequential({Page(8, 8), many}),
       kJbig2Embedded,
       -6,
       {"Too many referred segments."}},
      {"64 referred-to segments", Sequential({Page(8, 8), most}), kJbig2Embedded, 0, {}},
      {"header cut",
       Concat({Sequential({Page(8, 8)}), cut_header}),
       kJbig2Embedded,
       -2,
       {"header too short."}},
      {"region before the page",
       Sequential({Region(0), Page(8, 8)}),
       kJbig2Embedded,
       -3,
       {"segment syntax error."}},
      {"combination operator 5",
       Sequential({Page(40, 24), five_op}),
       kJbig2Embedded,
       -3,
       {"segment syntax error."}},
      {"page information cut",
       Sequential({short_page}),
       kJbig2Embedded,
       -2,
       {"segment data too short."}},
      {"generic region header cut",
       Sequential({Page(8, 8), short_region}),
       kJbig2Embedded,
       -2,
       {"generic region segment : data header too short."}},
      {"refinement header cut",
       Sequential({Page(8, 8), short_refinement}),
       kJbig2Embedded,
       -2,
       {"generic refinement region segment : data header too short."}},
      {"refinement of a missing segment",
       Sequential({Page(8, 8), Segment(2, 42, Concat({RegionInfo(8, 8, 0, 0), {1}}), {1})}),
       kJbig2Embedded,
       -3,
       {"generic refinement region segment : can't find refered to segments"}},
      {"refinement of a table only",
       Sequential({Page(8, 8), Segment(1, 53, {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x40}),
                   Segment(2, 42, Concat({RegionInfo(8, 8, 0, 0), {1}}), {1})}),
       kJbig2Embedded,
       -3,
       {"generic refinement region segment : can't find refered to intermediate region"}},
      {"tables cut short",
       Sequential({Page(8, 8), Segment(1, 53, {0x00, 0, 0, 0, 0, 0, 0, 0})}),
       kJbig2Embedded,
       -3,
       {}},
      {"page too wide",
       Sequential({Segment(0, 48, PageInfoData((1u << 24) + 1, 1))}),
       kJbig2Embedded,
       -6,
       {"page information segment : a page of 16777217 x 1 pixels is larger than the limit of "
        "16777216 pixels a side."}},
      {"page of 2^31 rows",
       Sequential({Segment(0, 48, PageInfoData(1, 1u << 31))}),
       kJbig2Embedded,
       -6,
       {"page information segment : a page of 1 x 2147483648 pixels is larger than the limit "
        "of 16777216 pixels a side."}},
      {"page of 4 GiB",
       Sequential({Segment(0, 48, PageInfoData(1u << 24, 2048))}),
       kJbig2Embedded,
       -6,
       {"page information segment : a page of 16777216 x 2048 pixels needs 4294967296 bytes, "
        "more than the limit of 2147483647 bytes."}},
      {"region too high",
       Sequential({Page(8, 8), Segment(1, 38, Concat({RegionInfo(1, (1u << 24) + 1, 0, 0), {1}}))}),
       kJbig2Embedded,
       -6,
       {}},
  };
  for (const ParserCase& c : cases) {
    const Jbig2Outcome outcome = DecodeOurs(c.data, c.organisation);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    EXPECT_EQ(outcome.errors, c.errors) << c.name;
  }
}

TEST(Jbig2Parser, HeaderFormsAndIgnoredSegments) {
  // What the first case gives, since it has no region; the other cases each draw kImage.
  const TestBitmap blank(40, 24);
  // 11 bytes: one header with no data; then 10 bytes that cannot hold one.
  TestSegment extension = Segment(1, 62);
  // The shortest header: 4 bytes of number, 1 of flags, 1 of referred-to count, 1 of page and 4 of
  // data length. The cases below rely on this size being the least that is parsed.
  ASSERT_EQ(extension.Header().size(), 11u);
  struct Case {
    const char* name;
    ByteVector data;
  };
  TestSegment long_forms = Region(2);
  long_forms.long_page_field = true;
  // A single reference would fit the short count; the long form is forced here to have it parsed
  // with a small number.
  long_forms.long_referred_count = true;
  long_forms.referred = {1};
  // An end-of-stripe segment carries the number of the stripe's last row, so 23 closes a page of
  // 24 rows.
  const Case cases[] = {
      {"an 11-byte header", Concat({Sequential({Page(40, 24)}), extension.Header()})},
      {"10 bytes left", Concat({Sequential({Page(40, 24), Region(1)}), ByteVector(10, 0xEE)})},
      {"reserved and extension types",
       Sequential({Page(40, 24), Segment(1, 63, {1, 2, 3}), Segment(2, 33, {9}),
                   Segment(3, 62, {7, 7}), Region(4), Segment(5, 49)})},
      {"long referred-to count, 4-byte page",
       Sequential({Page(40, 24), Segment(1, 62), long_forms, Segment(3, 49)})},
      {"end of stripe",
       Sequential({Page(40, 24), Segment(1, 50, {0, 0, 0, 23}), Region(2), Segment(3, 49)})},
  };
  for (const Case& c : cases) {
    const Jbig2Outcome outcome = DecodeOurs(c.data);
    ASSERT_EQ(outcome.result, 0) << c.name;
    EXPECT_TRUE(outcome.page == kImage || outcome.page == blank) << c.name;
  }
}

// Referred-to numbers take 1, 2 or 4 bytes by the referring segment's own
// number.
TEST(Jbig2Parser, ReferredNumberSizes) {
  const TestBitmap target = MakeTestBitmap(TestPattern::kText, 40, 24, 9);
  // The values stand on both sides of each change: up to 256 a reference takes 1 byte, from 257 to
  // 65536 it takes 2, and from 65537 it takes 4.
  for (uint32_t number : {2u, 256u, 257u, 65536u, 65537u}) {
    // The target is coded against segment 1. A reference read at the wrong width would also shift
    // the page and length fields after it, so the exact image shows that the whole header was read
    // correctly.
    TestSegment refinement = RefinementSegment(target, kImage, RefinementOptions(), 0, 0, {1});
    refinement.number = number;
    TestSegment end = Segment(number + 1, 49);
    const Jbig2Outcome outcome =
        DecodeOurs(Sequential({Page(40, 24), Region(1, 0, 0, 36), refinement, end}));
    ASSERT_EQ(outcome.result, 0) << number;
    EXPECT_TRUE(outcome.page == target) << number;
  }
}

TEST(Jbig2Parser, FileOrganisations) {
  std::vector<TestSegment> segments =
      PageSegments(40, 24, {GenericRegionSegment(kImage, NominalGeneric(2))});
  // Follows page information 0, region 1 and end of page 2.
  segments.push_back(Segment(3, 51));
  struct Case {
    const char* name;
    ByteVector data;
  };
  // The page count is not relied on: absent or at its largest, it gives the same first page. In
  // random access all the headers come first and the data after them, in the same order.
  const Case cases[] = {
      {"sequential", Concat({FileHeader(true, 1), Sequential(segments)})},
      {"sequential, no page count", Concat({FileHeader(true, 0), Sequential(segments)})},
      {"page count 0xFFFFFFFF", Concat({FileHeader(true, 0xFFFFFFFF), Sequential(segments)})},
      {"random access", Concat({FileHeader(false, 1), RandomAccess(segments)})},
  };
  for (const Case& c : cases) {
    const Jbig2Outcome outcome = DecodeOurs(c.data, kJbig2FileWithHeader);
    ASSERT_EQ(outcome.result, 0) << c.name;
    EXPECT_TRUE(outcome.page == kImage) << c.name;
    EXPECT_TRUE(Jbig2decFile(c.data) == kImage) << c.name;
  }
}

TEST(Jbig2Parser, NextPageInformationEndsTheFirstPage) {
  // The first page's end-of-page segment is missing: the second page's
  // information ends it, as jbig2dec takes it too.
  const TestBitmap second = MakeTestBitmap(TestPattern::kText, 40, 24, 2);
  TestSegment second_region = GenericRegionSegment(second, NominalGeneric(0));
  // Number 2 is taken by the second page's information. This region holds a different image, so
  // drawing it on the first page would show.
  second_region.number = 3;
  const ByteVector file = Concat(
      {FileHeader(true, 2),
       Sequential({Page(40, 24), Region(1), Segment(2, 48, PageInfoData(40, 24)), second_region})});
  const Jbig2Outcome outcome = DecodeOurs(file, kJbig2FileWithHeader);
  ASSERT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.page == kImage);
  EXPECT_TRUE(Jbig2decFile(file) == kImage);
  // Each page's information made and filled a page anew: 100 pages of
  // 2^24 × 64 pixels took half a minute from 3 KB.
  std::vector<TestSegment> pages;
  // Each page would take 2^20 / 8 × 8 bytes, which is 1 MiB.
  for (uint32_t i = 0; i < 100; i++) pages.push_back(Segment(i, 48, PageInfoData(1u << 20, 8)));
  InstalledTestAllocator allocator;
  EXPECT_EQ(DecodeOurs(Sequential(pages)).result, 0);
  // Fewer requests than one for every two pages, so the later pages cannot each have been
  // allocated.
  EXPECT_LT(allocator.requests, 50);
}

TEST(Jbig2Parser, RandomAccessLengthsPastTheEnd) {
  std::vector<TestSegment> segments =
      PageSegments(40, 24, {GenericRegionSegment(kImage, NominalGeneric(2))});
  segments.push_back(Segment(3, 51));
  ByteVector file = Concat({FileHeader(false, 1), RandomAccess(segments)});
  // The region's data length (after its 1-byte page field) becomes
  // 0xFFFFFFFF: the stream's end bounds it, and the end of page is lost.
  const size_t length_at = 13 + 11 + 7;  // file header, page header, region header start
  // Checks the offset before the bytes are overwritten: a different header layout would otherwise
  // damage another field.
  ASSERT_EQ(file[length_at - 1], 1);     // the page association
  std::fill(file.begin() + long(length_at), file.begin() + long(length_at) + 4, 0xFF);
  const Jbig2Outcome outcome = DecodeOurs(file, kJbig2FileWithHeader);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.page == kImage);
}

TEST(Jbig2Parser, StripedPagesGrowWithTheirRegions) {
  struct Case {
    const char* name;
    uint16_t max_stripe;
    bool striped_bit;
  };
  for (const Case& c : {Case{"stripes of 128", 128, true}, Case{"no rows at first", 0, true},
                        Case{"striped bit clear", 16, false}}) {
    // A height of 0xFFFFFFFF means unknown, so the rows come from the stripes and regions that
    // follow.
    TestSegment page = Segment(0, 48, PageInfoData(40, 0xFFFFFFFF, 0, c.striped_bit, c.max_stripe));
    const ByteVector stream =
        Sequential({page, Region(1, 0, 10), Segment(2, 50, {0, 0, 0, 127}), Region(3, 0, 140),
                    Segment(4, 50, {0, 0, 0, 163}), Segment(5, 49)});
    const Jbig2Outcome outcome = DecodeOurs(stream);
    ASSERT_EQ(outcome.result, 0) << c.name;
    // The last stripe ends at row 163, and the second region covers rows 140 to 163: both give 164
    // rows.
    EXPECT_EQ(outcome.page.height, 164) << c.name;
    // The regions cover rows 10 to 33 and 140 to 163, so they do not overlap and the order of
    // placing them is of no matter.
    EXPECT_TRUE(outcome.page == Placed(Placed(TestBitmap(40, 164), kImage, 0, 140), kImage, 0, 10))
        << c.name;
    // jbig2dec takes only pages whose stripes keep to their size.
    if (c.max_stripe == 128) {
      EXPECT_TRUE(Jbig2decEmbedded(stream) == outcome.page);
    }
    // An unknown height with the striped bit clear contradicts itself; the decoder warns and
    // treats the page as striped all the same.
    EXPECT_EQ(outcome.warnings.size(), c.striped_bit ? 0u : 1u) << c.name;
    if (!c.striped_bit) {
      EXPECT_EQ(outcome.warnings[0], "page height = 0xffffffff buf stripe field is 0");
    }
  }
}

TEST(Jbig2Parser, RegionsOfEveryKindAndSize) {
  // Width 0 composes nothing; an intermediate region alone never reaches
  // the page; a region of unknown length ends at its marker and row count.
  TestSegment empty = Segment(
      1, 38, Concat({RegionInfo(0, 5, 0, 0), {0, 3, 0xFF, 0, 0, 0, 0, 0, 0}, {0xFF, 0xAC}}));
  TestSegment unknown = Region(3);
  unknown.unknown_length = true;
  // The row count that closes a region of unknown length, here the full 24 rows of kImage.
  unknown.data.insert(unknown.data.end(), {0, 0, 0, 24});
  const Jbig2Outcome outcome =
      DecodeOurs(Sequential({Page(40, 24), empty, Region(2, 0, 0, 36), unknown, Segment(4, 49)}));
  ASSERT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.page == kImage);
  const ByteVector immediate_lossless =
      Sequential({Page(40, 24), Region(1, 0, 0, 39), Segment(2, 49)});
  EXPECT_TRUE(DecodeOurs(immediate_lossless).page == kImage);
}

// An intermediate refinement refined again by an immediate lossless one:
// only the last reaches the page.
TEST(Jbig2Parser, RefinementOfAnIntermediateRefinement) {
  const TestBitmap middle = MakeTestBitmap(TestPattern::kText, 40, 24, 5);
  const TestBitmap last = MakeTestBitmap(TestPattern::kText, 40, 24, 6);
  // Each refinement is coded against the image before it, kImage to middle to last, so the final
  // page comes out right only if segment 2 was decoded correctly and kept. Type 40 is
  // intermediate, 43 immediate lossless.
  TestSegment intermediate = RefinementSegment(middle, kImage, RefinementOptions(), 0, 0, {1}, 40);
  intermediate.number = 2;
  TestSegment lossless = RefinementSegment(last, middle, RefinementOptions(), 0, 0, {2}, 43);
  lossless.number = 3;
  const Jbig2Outcome outcome = DecodeOurs(
      Sequential({Page(40, 24), Region(1, 0, 0, 36), intermediate, lossless, Segment(4, 49)}));
  ASSERT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.page == last);
}

// Segments of the global context are found by number from the page's.
TEST(Jbig2Parser, ReferencesIntoTheGlobalContext) {
  const ByteVector globals =
      Sequential({Segment(0, 62), Segment(1, 53, {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x40})});
  // Flags of 1 select template 1, which has no adaptive pixel bytes: the header is complete and
  // the lookup of the reference is reached.
  const ByteVector refinement_header = Concat({RegionInfo(8, 8, 0, 0), {1}});
  struct Case {
    uint32_t referred;
    std::string error;
  };
  // The two messages tell the lookups apart. Number 1 is found in the globals but is a code table,
  // not a region; number 3 is nowhere.
  for (const Case& c : {Case{1,
                             "generic refinement region segment : can't find refered to "
                             "intermediate region"},
                        Case{3,
                             "generic refinement region segment : can't find refered to "
                             "segments"}}) {
    TestSegment page = Page(8, 8);
    // Numbers 0 and 1 belong to the globals, so the page's own segments start above them.
    page.number = 2;
    const Jbig2Outcome outcome =
        DecodeOurs(Sequential({page, Segment(4, 42, refinement_header, {c.referred})}),
                   kJbig2Embedded, globals);
    EXPECT_EQ(outcome.result, -3);
    EXPECT_EQ(outcome.errors, std::vector<std::string>{c.error});
  }
}

TEST(Jbig2Parser, MmrRegionsAndThePositionAfterThem) {
  // 31 and 33 lie on either side of a 32-bit boundary, 1 is the narrowest row, and 300 spans many
  // words with a part left over.
  for (int width : {1, 31, 33, 300}) {
    const TestBitmap image = MakeTestBitmap(TestPattern::kText, width, 30, uint32_t(width));
    const ByteVector stream = Sequential(PageSegments(
        uint32_t(width), 60, {MmrRegionSegment(image), MmrRegionSegment(image, 0, 30)}));
    const TestBitmap expected = Placed(Placed(TestBitmap(width, 60), image, 0, 0), image, 0, 30);
    const Jbig2Outcome outcome = DecodeOurs(stream);
    ASSERT_EQ(outcome.result, 0) << width;
    EXPECT_TRUE(outcome.page == expected) << width;
    EXPECT_TRUE(Jbig2decEmbedded(stream) == expected) << width;

    // The procedure stops after the last row's code, before the end-of-block.
    RecordingAllocator host;
    const ByteVector region_data = MmrRegionSegment(image).data;
    // Skips the 17 bytes of region information and the flags byte, leaving the coded rows alone.
    const ByteVector coded(region_data.begin() + 18, region_data.end());
    Jbig2Stream source{&host, coded.data(), uint32_t(coded.size()), 0, 0, uint32_t(coded.size())};
    Jbig2GenericRegionParams params;
    params.allocator = &host;
    params.mmr = 1;
    params.width = uint32_t(width);
    params.height = 30;
    Jbig2Bitmap* bitmap = Jbig2DecodeGenericRegionMmr(params, &source);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(FromJbig2(*bitmap) == image);
    const uint64_t bit_position = uint64_t{source.position} * 8 + source.bit_offset;
    // The end-of-block code is 24 bits, followed by fewer than 8 bits of padding. For 10 coded
    // bytes, 80 bits, the position must then lie between 49 and 56: any further has eaten into the
    // code, any less has left row data unread.
    EXPECT_LE(bit_position + 24, uint64_t{coded.size()} * 8) << width;
    EXPECT_GT(bit_position + 24 + 8, uint64_t{coded.size()} * 8) << width;
    Jbig2Bitmap::Release(bitmap);
  }
}

// A page that cannot be had says how large it is and what stopped it.
TEST(Jbig2Parser, PageBeyondTheBudgetOrTheMemorySaysWhy) {
  // 1024 pixels are 128 bytes a row, and 512 rows make 65536 bytes, just above the 60000 allowed
  // in both halves.
  const ByteVector stream = Sequential({Page(1024, 512), Segment(1, 49)});
  // Nothing is held before the page, so the bytes left equal the whole limit. The decoder's own
  // budget refuses the page with -6, before any allocation of it fails.
  Jbig2Outcome outcome = DecodeOurs(stream, kJbig2Embedded, {}, 60000);
  EXPECT_EQ(outcome.result, -6);
  EXPECT_EQ(outcome.errors,
            std::vector<std::string>{"page information segment : a page of 1024 x 512 pixels needs "
                                     "65536 bytes, more than the 60000 bytes left of the limit of "
                                     "60000 bytes."});
  // Installed only now, so the first decoding is unaffected. Here the allocator itself refuses the
  // request, which gives -3 and another message.
  InstalledTestAllocator allocator;
  allocator.byte_budget = 60000;
  outcome = DecodeOurs(stream);
  EXPECT_EQ(outcome.result, -3);
  EXPECT_EQ(outcome.errors,
            std::vector<std::string>{"page information segment : cannot allocate 65536 bytes for a "
                                     "page of 1024 x 512 pixels."});
}

TEST(Jbig2Parser, HeldMemoryStaysWithinTheBudget) {
  // Each intermediate region keeps 8 × 24 bytes, and the page as many.
  std::vector<TestSegment> regions;
  for (int i = 0; i < 12; i++)
    regions.push_back(GenericRegionSegment(kImage, NominalGeneric(0), 0, 0, 36));
  const ByteVector stream = Sequential(PageSegments(40, 24, regions));
  // Twelve regions and the page, at 192 bytes each for rows of 40 pixels padded to 8 bytes, fit
  // exactly; one byte less fails.
  EXPECT_EQ(DecodeOurs(stream, kJbig2Embedded, {}, 13 * 192).result, 0);
  EXPECT_EQ(DecodeOurs(stream, kJbig2Embedded, {}, 13 * 192 - 1).result, -6);

  // Code tables last to the end too: each of these holds some 100 KB of
  // lines from 1 KB of data, so a budget of 512 KB stops the sixth.
  UserTable lines;
  // One bit of prefix length and one of range length make 2 bits a line, so 4000 lines take about
  // 1000 bytes of data. A range length of 0 makes each line cover a single value.
  lines.prefix_bits = 1;
  lines.range_bits = 1;
  lines.high = 4000;
  lines.prefix_lengths.assign(4000, 1);
  lines.range_lengths.assign(4000, 0);
  std::vector<TestSegment> tables = {Page(8, 8)};
  // Five tables hold some 500 KB and fit in 512 KB, the sixth would need about 600; ten leave a
  // margin should a table take less.
  for (uint32_t i = 1; i <= 10; i++) tables.push_back(Segment(i, 53, lines.SegmentData()));
  EXPECT_EQ(DecodeOurs(Sequential(tables), kJbig2Embedded, {}, 512 << 10).result, -6);
}

}  // namespace
}  // namespace kqtest
