/*
 * Builds test pages of symbols and checks decoders against them. Glyphs supplies random symbols,
 * Lines or Row places them, and the same instances then go two ways: ExpectedPage draws them pixel
 * by pixel, while TextStream encodes them into a segment stream. The Expect functions decode such
 * a stream and compare the page with the drawn one, so both paths must be given the same symbols,
 * instances and options. Random choices come from a generator seeded by the caller, which makes a
 * failing page repeatable.
 */
#include "tests/codec/jbig2/symbol_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/codec/jbig2/jbig2dec_oracle.h"

namespace kqtest {


void Draw(TestBitmap* target, const TestBitmap& image, int64_t x0, int64_t y0, int op) {
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      const int64_t tx = x0 + x, ty = y0 + y;
      // Set does no bounds check, so this test is what keeps instances that hang over an edge,
      // such as one at x = -2, from writing outside the pixels.
      if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height) continue;
      target->Set(int(tx), int(ty), ComposedPixel(target->Get(tx, ty), image.Get(x, y), op));
    }
  }
}

// The region the instances draw, placed on an empty page with OR.
TestBitmap ExpectedPage(const std::vector<TestBitmap>& symbols,
                        const std::vector<TextInstance>& instances,
                        const TextRegionOptions& options) {
  // The instances go into a bitmap of the region's size first, so they are cut at the region's
  // edge and not at the page's, and their operator never meets page pixels.
  TestBitmap region(kRegionWidth, kRegionHeight);
  std::fill(region.pixels.begin(), region.pixels.end(), uint8_t(options.default_pixel));
  for (const TextInstance& instance : instances) {
    Draw(&region, instance.refine ? instance.refined : symbols[instance.id], instance.x, instance.y,
         options.combination_operator);
  }
  TestBitmap page(kPageWidth, kPageHeight);
  Draw(&page, region, kRegionX, kRegionY, 0);
  return page;
}

std::vector<TestBitmap> Glyphs(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TestBitmap> glyphs;
  for (int i = 0; i < count; i++) {
    const int width = 3 + int(random() % 12), height = 4 + int(random() % 10);
    // Each glyph has its own pixel seed, so glyphs that happen to share a size still get separate
    // patterns.
    glyphs.push_back(MakeTestBitmap(TestPattern::kRandom, width, height, seed + uint32_t(i)));
  }
  return glyphs;
}

// `source` with a few pixels flipped and its size changed by (dw, dh).
TestBitmap Varied(const TestBitmap& source, int dw, int dh, uint32_t seed) {
  // Where the copy is larger than the source, Get reads 0 outside it, so the added columns and
  // rows are white apart from flipped pixels. About one pixel in nine is flipped.
  TestBitmap out(source.width + dw, source.height + dh);
  std::mt19937 random(seed);
  for (int y = 0; y < out.height; y++) {
    for (int x = 0; x < out.width; x++) out.Set(x, y, source.Get(x, y) ^ (random() % 9 == 0));
  }
  return out;
}

// Lines of instances, each line within one strip of the options.
std::vector<TextInstance> Lines(const std::vector<TestBitmap>& symbols,
                                const TextRegionOptions& options, uint32_t seed) {
  // S is the coordinate along a line and T the one across it. Instances come out line by line in
  // the order they are placed along S, nine to a line, and transposed only decides which of x and
  // y each coordinate becomes.
  std::mt19937 random(seed);
  std::vector<TextInstance> instances;
  const int strips = 1 << options.log_strips;
  for (int line = 0; line < 5; line++) {
    int64_t s = -2 + line;  // the first of a line may start left of the region
    // T is rounded down to a multiple of the strip size before the random part is added. The
    // double remainder makes this hold below zero too: with strips of 8, -3 gives remainder 5 and
    // strip start -8, so t lies in -8 to -1.
    const int64_t t_base = line * 20 - 3;
    for (int i = 0; i < 9; i++) {
      TextInstance instance;
      instance.id = uint32_t(random() % symbols.size());
      const TestBitmap& symbol = symbols[instance.id];
      // The random draw happens only when refinement is on, so the same seed gives other ids and
      // gaps with and without it.
      if (options.refine && random() % 3 == 0) {
        instance.refine = true;
        const int dw = int(random() % 7) - 3, dh = int(random() % 5) - 2;
        instance.refined = Varied(symbol, dw, dh, seed + uint32_t(i));
        instance.rdx = int(random() % 3) - 1;
        instance.rdy = int(random() % 3) - 1;
      }
      // A refined instance takes up the size of its refined bitmap, so both the corner and the
      // advance below must use that size and not the symbol's.
      const TestBitmap& placed = instance.refine ? instance.refined : symbol;
      // The T coordinate stays inside the line's strip.
      const int64_t t = t_base - (t_base % strips + strips) % strips + int64_t(random() % strips);
      if (options.transposed) {
        instance.y = s;
        // For a right-hand corner t names the last column covered: t = 10 and a width of 5 give x
        // = 6, covering 6 to 10.
        instance.x = (options.reference_corner == 2 || options.reference_corner == 3)
                         ? t - placed.width + 1
                         : t;
        // The advance mirrors T.88, which adds the size less one and the offset itself, so the gap
        // left to code is the random 0 to 4.
        s += placed.height - 1 + options.ds_offset + int(random() % 5);
      } else {
        instance.x = s;
        // For a bottom corner t names the last row covered, so the top is height - 1 rows above
        // it.
        instance.y = (options.reference_corner == 0 || options.reference_corner == 2)
                         ? t - placed.height + 1
                         : t;
        // With a width of 10 and an offset of -2, s moves on by 7 to 11.
        s += placed.width - 1 + options.ds_offset + int(random() % 5);
      }
      instances.push_back(instance);
    }
  }
  return instances;
}

// Empty parts mark a symbol as coded directly. The result is a single list, so it can serve as one
// height class only if the glyphs share a height.
std::vector<NewSymbol> Direct(const std::vector<TestBitmap>& glyphs) {
  std::vector<NewSymbol> symbols;
  for (const TestBitmap& glyph : glyphs) symbols.push_back({glyph, {}});
  return symbols;
}

// A dictionary of `glyphs` of one height class each, all exported.
ByteVector DirectDictionary(const std::vector<TestBitmap>& glyphs,
                            const SymbolDictionaryOptions& options) {
  // Glyphs may differ in height and a class holds one height, hence a class for each. There are no
  // input symbols, so the export flags number exactly the glyphs.
  std::vector<std::vector<NewSymbol>> classes;
  for (const TestBitmap& glyph : glyphs) classes.push_back({{glyph, {}}});
  return SymbolDictionaryData({}, classes, std::vector<bool>(glyphs.size(), true), options);
}

ByteVector TextRegionInfo() { return RegionInfo(kRegionWidth, kRegionHeight, kRegionX, kRegionY); }

ByteVector TextStreamWith(const ByteVector& dictionary, const ByteVector& text_data,
                          const std::vector<ByteVector>& tables) {
  std::vector<TestSegment> segments = {Segment(1, 0, dictionary)};
  std::vector<uint32_t> referred = {1};
  for (const ByteVector& table : tables) {
    // Numbers follow the position in the stream: the dictionary is 1, two tables become 2 and 3,
    // and the page's segments start at 4. The tables are referred to in the order given, because
    // T.88 hands custom tables out in that order.
    referred.push_back(uint32_t(segments.size() + 1));
    segments.push_back(Segment(referred.back(), 53, table));
  }
  TestSegment text = Segment(0, 6, text_data, referred);
  for (TestSegment& segment :
       PageSegments(kPageWidth, kPageHeight, {text}, uint32_t(segments.size() + 1)))
    segments.push_back(segment);
  return Sequential(segments);
}

ByteVector TextStream(const ByteVector& dictionary, uint32_t symbol_count,
                      const std::vector<TestBitmap>& symbols,
                      const std::vector<TextInstance>& instances,
                      const TextRegionOptions& options) {
  return TextStreamWith(dictionary, TextRegionData(TextRegionInfo(), symbol_count, symbols,
                                                   instances, options));
}

void ExpectOursEquals(const ByteVector& stream, const TestBitmap& expected,
                      const std::string& label, const ByteVector& globals) {
  const Jbig2Outcome ours = DecodeOurs(stream, kJbig2Embedded, globals);
  // A failed assertion leaves only this function, so the pixels are not compared but the caller
  // goes on.
  ASSERT_EQ(ours.result, 0) << label << (ours.errors.empty() ? "" : ": " + ours.errors[0]);
  EXPECT_TRUE(ours.page == expected) << label << ": ours differs from the source";
}

void ExpectAllAgree(const ByteVector& stream, const TestBitmap& expected, const std::string& label,
                    const ByteVector& globals) {
  // The second decoder runs even if ours failed, which shows whether the stream or our decoder is
  // at fault.
  ExpectOursEquals(stream, expected, label, globals);
  EXPECT_TRUE(Jbig2decEmbedded(stream, globals) == expected)
      << label << ": jbig2dec differs from the source";
}

// Every exported symbol of the stream's dictionaries in a row.
void ExpectOursAndPopplerAgree(const ByteVector& stream, const TestBitmap& expected,
                               const std::string& label) {
  ExpectOursEquals(stream, expected, label);
  EXPECT_TRUE(PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected)
      << label << ": poppler differs from the source";
}

// Symbol i becomes instance i, so count must not exceed the number of symbols. Widths of 5 and 8
// put the first three at x = 1, 7 and 16, one column apart, while y cycles through 2, 32 and 62. x
// never returns to the left, so the widths together must fit the region.
std::vector<TextInstance> Row(size_t count, const std::vector<TestBitmap>& symbols) {
  std::vector<TextInstance> instances;
  int64_t x = 1;
  for (size_t i = 0; i < count; i++) {
    TextInstance instance;
    instance.id = uint32_t(i);
    instance.x = x;
    instance.y = 2 + int64_t(i % 3) * 30;
    x += symbols[i].width + 1;
    instances.push_back(instance);
  }
  return instances;
}

// Returns the outcome without checking it, so a caller can also expect an error. With an empty
// text the page has no region at all.
Jbig2Outcome DecodeDictionaryPage(const ByteVector& dictionary, const ByteVector& text) {
  std::vector<TestSegment> segments = {Segment(1, 0, dictionary)};
  std::vector<TestSegment> regions;
  if (!text.empty()) regions.push_back(Segment(0, 6, text, {1}));
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, regions, 2))
    segments.push_back(segment);
  return DecodeOurs(Sequential(segments));
}

}  // namespace kqtest
