/*
 * Builds synthetic pages whose correct pixels are known. Each Add method encodes some content as
 * segments and paints the same content into `pixels`, which therefore serves as the expected
 * result for a decoder. Dictionaries and regions are kept in separate lists, numbered in the order
 * of creation, and region order matters because later regions draw over earlier ones. The
 * functions at the end arrange these segments, with page information and end markers, into a
 * sequential, random-access, striped or embedded stream.
 */
#include "tests/codec/jbig2/page_generator.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/core/byte_order.h"
#include "tests/codec/jbig2/halftone_encoder.h"
#include "tests/codec/jbig2/huffman_symbol_encoder.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"

namespace kqtest {

namespace {

// Values of the type field in a segment header.
constexpr uint8_t kImmediateText = 6, kPatternDictionary = 16, kImmediateHalftone = 22,
                  kImmediateRefinement = 42, kPageInformation = 48,
                  kEndOfPage = 49, kEndOfStripe = 50, kEndOfFile = 51, kSymbolDictionary = 0;

// `image` written into `target` at (x0, y0) with OR, clipped.
void Paint(TestBitmap* target, const TestBitmap& image, int x0, int y0, bool replace = false) {
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      const int tx = x0 + x, ty = y0 + y;
      // Dropping outside pixels lets callers place an image partly over the edge, as the halftone
      // cells at the right and bottom borders may be.
      if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height) continue;
      target->Set(tx, ty, replace ? image.Get(x, y) : (target->Get(tx, ty) | image.Get(x, y)));
    }
  }
}

// A glyph-like shape: a few strokes and a bowl in a box of the given size.
TestBitmap Glyph(int width, int height, std::mt19937* random) {
  TestBitmap glyph(width, height);
  // A sixth of the smaller side but at least one pixel: a box of 12 by 18 gets strokes 2 wide.
  const int stroke = std::max(1, std::min(width, height) / 6);
  const int strokes = 1 + int((*random)() % 3);
  for (int i = 0; i < strokes; i++) {
    const bool vertical = (*random)() % 2 == 0;
    // The range stops short of the side by the stroke's thickness, so a stroke stays inside the
    // box. The lower bound of 1 avoids a modulo by zero when the stroke fills the whole side.
    const int at = int((*random)() % uint32_t(std::max(1, (vertical ? width : height) - stroke)));
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        const int along = vertical ? x : y;
        if (along >= at && along < at + stroke) glyph.Set(x, y, 1);
      }
    }
  }
  if ((*random)() % 2 == 0) {
    // The bowl is a ring one stroke thick, centred below the middle. Its radius is 35% of the
    // smaller side.
    const double cx = (width - 1) / 2.0, cy = (height - 1) * 0.65;
    const double r = std::min(width, height) * 0.35;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= r && d > r - stroke) glyph.Set(x, y, 1);
      }
    }
  }
  return glyph;
}

// The smallest number of bits that can tell `count` values apart, but at least 1: 36 values need 6
// bits, and a single value still gets 1.
int Bits(size_t count) {
  int bits = 1;
  while ((size_t{1} << bits) < count) bits++;
  return bits;
}

}  // namespace

// Numbers follow the order of calls. A dictionary must be made before the region that uses it, so
// that the region refers to a lower number.
TestSegment GeneratedPage::NewSegment(uint8_t type, ByteVector data,
                                      std::vector<uint32_t> referred) {
  return Segment(next_number_++, type, std::move(data), std::move(referred));
}

// Makes a glyph dictionary and a text region filled with random lines from it, and paints the same
// instances into the page. All choices come from `seed`, so equal arguments repeat the page.
void GeneratedPage::AddText(const PageArea& area, int glyph_count, int scale, bool huffman,
                            uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TestBitmap> glyphs;
  for (int i = 0; i < glyph_count; i++) {
    // With a scale of 2, the smallest size gives widths of 10 to 16 and heights of 16 to 20
    // pixels.
    const int size = 1 + i % 3;  // three sizes of type
    glyphs.push_back(Glyph(scale * (3 + size * 2 + int(random() % 4)),
                           scale * (5 + size * 3 + int(random() % 3)), &random));
  }
  // Height classes in ascending height, widths ascending inside a class.
  std::sort(glyphs.begin(), glyphs.end(), [](const TestBitmap& a, const TestBitmap& b) {
    // The sort has to precede everything that uses an ID, since instances, encoders and painting
    // all index this vector.
    return a.height != b.height ? a.height < b.height : a.width < b.width;
  });
  std::vector<std::vector<NewSymbol>> classes;
  for (const TestBitmap& glyph : glyphs) {
    // Comparing with the last class is enough because equal heights are neighbours after the sort.
    if (classes.empty() || classes.back().front().bitmap.height != glyph.height)
      classes.emplace_back();
    classes.back().push_back({glyph, {}});
  }
  const std::vector<bool> exported(glyphs.size(), true);
  ByteVector dictionary;
  if (huffman) {
    HuffmanDictionaryOptions options;
    options.mmr = true;
    dictionary = HuffmanSymbolDictionaryData({}, classes, exported, options);
  } else {
    dictionary = SymbolDictionaryData({}, classes, exported, SymbolDictionaryOptions());
  }
  dictionaries.push_back(NewSegment(kSymbolDictionary, dictionary, {}));
  const uint32_t dictionary_number = dictionaries.back().number;

  // Lines on baselines, each instance's bottom-left corner on its line.
  int tallest = 0;
  for (const TestBitmap& glyph : glyphs) tallest = std::max(tallest, glyph.height);
  TextRegionOptions options;
  options.reference_corner = 0;  // bottom-left
  std::vector<TextInstance> instances;
  TestBitmap region(area.width, area.height);
  // Starting at the tallest glyph's height keeps the first line inside the region at the top, and
  // the step leaves at least 3 * scale blank rows between lines.
  for (int baseline = tallest; baseline < area.height; baseline += tallest + scale * 3) {
    int x = int(random() % uint32_t(4 * scale));
    for (;;) {
      TextInstance instance;
      instance.id = uint32_t(random() % glyphs.size());
      const TestBitmap& glyph = glyphs[instance.id];
      // The first glyph that would cross the right edge ends the line. The loop has no other exit,
      // and it gets there because x grows with each placed glyph.
      if (x + glyph.width > area.width) break;
      instance.x = x;
      instance.y = baseline - glyph.height;
      Paint(&region, glyph, x, int(instance.y));
      instances.push_back(instance);
      // Words: small gaps, now and then a wider one.
      x += glyph.width + scale * (random() % 6 == 0 ? 6 : 1) + int(random() % 2);
    }
  }
  const ByteVector info = RegionInfo(uint32_t(area.width), uint32_t(area.height),
                                     uint32_t(area.x), uint32_t(area.y));
  ByteVector data;
  if (huffman) {
    // The symbol IDs get codes of one common length, enough for the number of glyphs: 6 bits each
    // for 36 of them.
    data = HuffmanTextRegionData(info, glyphs, instances, options, SelectTextTables(0),
                                 std::vector<int>(glyphs.size(), Bits(glyphs.size())));
  } else {
    data = TextRegionData(info, uint32_t(glyphs.size()), glyphs, instances, options);
  }
  regions.push_back(NewSegment(kImmediateText, data, {dictionary_number}));
  Paint(&pixels, region, area.x, area.y);
  bottom = std::max(bottom, area.y + area.height);
}

void GeneratedPage::AddHalftone(const PageArea& area, int cell, uint32_t seed, bool skip) {
  // Ordered dither: pattern g has g of the cell's pixels black, in the
  // order of a ramp through the cell.
  const int levels = std::min(cell * cell + 1, 64);
  std::vector<TestBitmap> patterns;
  for (int g = 0; g < levels; g++) {
    TestBitmap pattern(cell, cell);
    const int black = g * cell * cell / (levels - 1);
    for (int i = 0; i < black; i++) {
      const int index = (i * 7 + i / cell) % (cell * cell);  // spreads the dots
      pattern.Set(index % cell, index / cell, 1);
    }
    patterns.push_back(pattern);
  }
  dictionaries.push_back(NewSegment(kPatternDictionary, PatternDictionaryData(patterns, 0, false),
                                    {}));
  const uint32_t dictionary_number = dictionaries.back().number;
  std::mt19937 random(seed);
  const double fx = 2.0 + random() % 3, fy = 1.0 + random() % 3;
  // With skipping on, the grid gets a frame two cells wide that lies outside the region, so that
  // there are cells to skip.
  const int margin = skip ? 2 : 0;  // cells beyond the area on each side
  HalftoneGrid grid;
  // Rounded up so that a partly visible last cell is included: 2068 columns in cells of 6 need 345
  // cells, plus the frame.
  grid.width = uint32_t((area.width + cell - 1) / cell + 2 * margin);
  grid.height = uint32_t((area.height + cell - 1) / cell + 2 * margin);
  // Grid positions are in 1/256 of a pixel. A frame of two cells of 6 pixels puts the origin at
  // -3072, which is 12 pixels outside.
  grid.x = grid.y = -margin * cell * 256;
  grid.vector_x = uint16_t(cell * 256);
  TestBitmap region(area.width, area.height);
  for (uint32_t mg = 0; mg < grid.height; mg++) {
    for (uint32_t ng = 0; ng < grid.width; ng++) {
      const int x = (int(ng) - margin) * cell, y = (int(mg) - margin) * cell;
      // Cells wholly outside still need an entry, because `values` holds one per grid cell, row by
      // row. They get 0 and paint nothing.
      if (skip && (x + cell <= 0 || x >= area.width || y + cell <= 0 || y >= area.height)) {
        grid.values.push_back(0);
        continue;
      }
      // A smooth picture: a lit disc over waves.
      const double u = double(ng) / grid.width, v = double(mg) / grid.height;
      const double wave = 0.5 + 0.25 * std::sin(fx * 6.283 * u) * std::cos(fy * 6.283 * v);
      const double disc = std::hypot(u - 0.6, v - 0.4) < 0.25 ? 0.3 : 0.0;
      // The clamp keeps the value below between 0 and levels - 1, so it is a valid index into
      // `patterns`.
      const double grey = std::min(1.0, std::max(0.0, wave - disc));
      // Rounds to the nearest level: with 37 levels, a grey of 0.25 becomes pattern 9.
      const uint32_t value = uint32_t(grey * (levels - 1) + 0.5);
      grid.values.push_back(value);
      Paint(&region, patterns[value], x, y);
    }
  }
  HalftoneOptions options;
  options.enable_skip = skip;
  const ByteVector data =
      HalftoneRegionData(RegionInfo(uint32_t(area.width), uint32_t(area.height), uint32_t(area.x),
                                    uint32_t(area.y)),
                         uint32_t(area.width), uint32_t(area.height), grid, uint32_t(levels),
                         cell, cell, options);
  regions.push_back(NewSegment(kImmediateHalftone, data, {dictionary_number}));
  Paint(&pixels, region, area.x, area.y);
  bottom = std::max(bottom, area.y + area.height);
}

namespace {

TestBitmap Logo(int width, int height) {
  TestBitmap logo(width, height);
  // A ring on the left, its hole 70% of the outer radius, and horizontal bars that start at 55% of
  // the width.
  const double cx = width * 0.3, cy = height * 0.5, r = std::min(width, height) * 0.4;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const double d = std::hypot(x - cx, y - cy);
      const bool ring = d < r && d > r * 0.7;
      // The height is divided into bands of an eighth, and every other one holds a bar. Its length
      // changes with y % 5, from 8% to 40% of the width, which gives a ragged right edge.
      const bool bars = x > width * 0.55 && (y / std::max(1, height / 8)) % 2 == 0 &&
                        x < width * 0.55 + (width * 0.4) * (1 + y % 5) / 5;
      logo.Set(x, y, ring || bars ? 1 : 0);
    }
  }
  return logo;
}

}  // namespace

void GeneratedPage::AddLogo(const PageArea& area, bool mmr) {
  AddGeneric(Logo(area.width, area.height), area.x, area.y, mmr);
}

void GeneratedPage::AddGeneric(const TestBitmap& image, int x, int y, bool mmr) {
  if (!mmr) {
    AddGeneric(image, x, y, NominalGeneric(0, true));
    return;
  }
  // Only the type and the data are taken from this segment. NewSegment gives it a number in this
  // page's own sequence.
  TestSegment segment = MmrRegionSegment(image, uint32_t(x), uint32_t(y));
  regions.push_back(NewSegment(segment.type, segment.data, {}));
  Paint(&pixels, image, x, y);
  bottom = std::max(bottom, y + image.height);
}

void GeneratedPage::AddGeneric(const TestBitmap& image, int x, int y,
                               const GenericOptions& options) {
  TestSegment segment = GenericRegionSegment(image, options, uint32_t(x), uint32_t(y));
  regions.push_back(NewSegment(segment.type, segment.data, {}));
  Paint(&pixels, image, x, y);
  bottom = std::max(bottom, y + image.height);
}

// Refines what the page shows in `area` at this moment, so it has to be called after the content
// it refines has been added. The segment refers to no other region, which makes the page itself
// the reference.
void GeneratedPage::AddRefinedRegion(const PageArea& area, uint32_t seed) {
  TestBitmap reference(area.width, area.height);
  for (int y = 0; y < area.height; y++)
    for (int x = 0; x < area.width; x++) reference.Set(x, y, pixels.Get(area.x + x, area.y + y));
  TestBitmap target = reference;
  std::mt19937 random(seed);
  // One random pixel write per 50 pixels of area: 826 by 292 gives 4823. A write may repeat a
  // position or the value already there, so fewer pixels really change.
  for (int i = 0; i < area.width * area.height / 50; i++)
    target.Set(int(random() % uint32_t(area.width)), int(random() % uint32_t(area.height)),
               int(random() % 2));
  RefinementOptions options;
  options.typical_prediction = true;
  const TestSegment refinement = RefinementSegment(target, reference, options, uint32_t(area.x),
                                                   uint32_t(area.y), {}, kImmediateRefinement);
  regions.push_back(NewSegment(kImmediateRefinement, refinement.data, {}));
  // Overwrites instead of using OR, because the refinement can also turn black pixels white.
  Paint(&pixels, target, area.x, area.y, true);
  bottom = std::max(bottom, area.y + area.height);
}

namespace {

// A region segment's data begins with width, height, x and y as big-endian 32-bit numbers, so
// offset 4 is the height and 12 the top row.
int RegionField(const TestSegment& region, size_t offset) {
  return int(LoadBigEndian32(region.data.data() + offset));
}

// After which regions a stripe ends, and the row it ends before: where no
// later region reaches back into the rows so far.
std::vector<int> StripeEnds(const GeneratedPage& page) {
  // 0 means that no stripe ends after this region. For an A4 page from MixedPage, the result is 0,
  // 292, 1754, 3508: the logo can't end a stripe because its refinement starts again at row 0.
  std::vector<int> ends(page.regions.size(), 0);
  int reach = 0, stripe_end = 0;
  for (size_t i = 0; i < page.regions.size(); i++) {
    reach = std::max(reach, RegionField(page.regions[i], 12) + RegionField(page.regions[i], 4));
    bool later_overlaps = false;
    for (size_t j = i + 1; j < page.regions.size(); j++)
      later_overlaps = later_overlaps || RegionField(page.regions[j], 12) < reach;
    // The second condition avoids an empty stripe when a region adds no rows below the last end.
    if (later_overlaps || reach <= stripe_end) continue;
    ends[i] = reach;
    stripe_end = reach;
  }
  return ends;
}

// Page information, the regions (with ends of stripe when `striped`), end
// of page and end of file, numbered after the page's own segments.
std::vector<TestSegment> PageBody(const GeneratedPage& page, bool striped) {
  // The page's own numbers are already used in references, so they stay as they are and the added
  // segments continue from the highest.
  uint32_t number = 0;
  for (const auto* list : {&page.dictionaries, &page.regions}) {
    for (const TestSegment& segment : *list) number = std::max(number, segment.number);
  }
  const std::vector<int> stripe_ends = StripeEnds(page);
  // The page starts as high as the highest stripe and grows from there.
  int highest = 0, previous = 0;
  for (int end : stripe_ends) {
    if (end == 0) continue;
    // The height of a stripe is the distance between two ends. The ends 292, 1754 and 3508 give
    // 292, 1462 and 1754, so 1754 is the maximum.
    highest = std::max(highest, end - previous);
    previous = end;
  }
  std::vector<TestSegment> segments;
  segments.push_back(
      Segment(++number, kPageInformation,
              striped ? PageInfoData(uint32_t(page.pixels.width), 0xFFFFFFFF, 0, true,
                                     uint16_t(std::min(highest, 0x7FFF)))
                      : PageInfoData(uint32_t(page.pixels.width), uint32_t(page.pixels.height))));
  for (size_t i = 0; i < page.regions.size(); i++) {
    segments.push_back(page.regions[i]);
    if (!striped || stripe_ends[i] == 0) continue;
    ByteVector row;
    // An end-of-stripe segment names the last row of the stripe, not the row after it: an end of
    // 292 is written as 291.
    PutU32(&row, uint32_t(stripe_ends[i] - 1));
    segments.push_back(Segment(++number, kEndOfStripe, row));
  }
  segments.push_back(Segment(++number, kEndOfPage));
  segments.push_back(Segment(++number, kEndOfFile));
  return segments;
}

std::vector<TestSegment> AllSegments(const GeneratedPage& page, bool striped) {
  // Dictionaries come first, so they are known before a region refers to them.
  std::vector<TestSegment> segments = page.dictionaries;
  for (const TestSegment& segment : PageBody(page, striped)) segments.push_back(segment);
  return segments;
}

ByteVector WithHeader(bool sequential, const ByteVector& body) {
  ByteVector file = FileHeader(sequential, 1);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

ByteVector SequentialFile(const GeneratedPage& page) {
  return WithHeader(true, Sequential(AllSegments(page, false)));
}

ByteVector RandomAccessFile(const GeneratedPage& page) {
  // In this organisation all the segment headers come first and the data parts follow in the same
  // order.
  return WithHeader(false, RandomAccess(AllSegments(page, false)));
}

ByteVector StripedFile(const GeneratedPage& page) {
  return WithHeader(true, Sequential(AllSegments(page, true)));
}

ByteVector EmbeddedStream(const GeneratedPage& page) {
  std::vector<TestSegment> segments = AllSegments(page, false);
  segments.pop_back();  // no end of file in an embedded stream
  return Sequential(segments);
}

void EmbeddedStreams(const GeneratedPage& page, ByteVector* stream, ByteVector* globals) {
  std::vector<TestSegment> global_segments = page.dictionaries;
  // Page 0 marks a segment as belonging to no single page, as global segments must. The numbers
  // don't change, so regions in the other stream still find their dictionaries.
  for (TestSegment& segment : global_segments) segment.page = 0;
  *globals = Sequential(global_segments);
  std::vector<TestSegment> body = PageBody(page, false);
  // Removes the end-of-file segment, which PageBody puts last.
  body.pop_back();
  *stream = Sequential(body);
}

// The refinement follows the logo directly because it reads the logo's pixels from the page. Text
// fills the rest of the upper half and the halftone the lower one. With an even height the
// halftone's last row is the page's last, so `bottom` equals `height`.
GeneratedPage MixedPage(int width, int height, uint32_t seed, bool huffman_text) {
  GeneratedPage page(width, height);
  const int margin = width / 12;
  const int inner = width - 2 * margin;
  // The logo at the origin, refined where it lies.
  const PageArea logo = {0, 0, width / 3, height / 12};
  page.AddLogo(logo, false);
  page.AddRefinedRegion(logo, seed + 2);
  // For 2480 by 3508 pixels the margin is 206 and the logo 292 high, so the text starts at row 395
  // and ends at 1754.
  const int text_top = logo.height + margin / 2;
  page.AddText({margin, text_top, inner, height / 2 - text_top}, 36, std::max(1, width / 1200),
               huffman_text, seed);
  // The picture reaches the bottom edge.
  page.AddHalftone({margin, height / 2 + margin / 2, inner, height / 2 - margin / 2}, 6,
                   seed + 1);
  return page;
}

}  // namespace kqtest
