// Pages of symbols for the symbol dictionary and text region tests: glyphs,
// lines of instances, the page they draw, and streams that place one text
// region over one dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/symbol_encoder.h"

namespace kqtest {

constexpr int kPageWidth = 180;
constexpr int kPageHeight = 120;
constexpr uint32_t kRegionX = 6;
constexpr uint32_t kRegionY = 5;
constexpr int kRegionWidth = 160;
constexpr int kRegionHeight = 100;

// `image` composed onto `target` at (x0, y0) with operator `op`, clipped.
void Draw(TestBitmap* target, const TestBitmap& image, int64_t x0, int64_t y0, int op);
// The region the instances draw, placed on an empty page with OR.
TestBitmap ExpectedPage(const std::vector<TestBitmap>& symbols,
                        const std::vector<TextInstance>& instances,
                        const TextRegionOptions& options);
// `count` random glyphs of 3 to 14 by 4 to 13 pixels.
std::vector<TestBitmap> Glyphs(int count, uint32_t seed);
// `source` with a few pixels flipped and its size changed by (dw, dh).
TestBitmap Varied(const TestBitmap& source, int dw, int dh, uint32_t seed);
// Lines of instances, each line within one strip of the options.
std::vector<TextInstance> Lines(const std::vector<TestBitmap>& symbols,
                                const TextRegionOptions& options, uint32_t seed);
// Every exported symbol of the stream's dictionaries in a row.
std::vector<TextInstance> Row(size_t count, const std::vector<TestBitmap>& symbols);
std::vector<NewSymbol> Direct(const std::vector<TestBitmap>& glyphs);
// A dictionary of `glyphs` of one height class each, all exported.
ByteVector DirectDictionary(const std::vector<TestBitmap>& glyphs,
                            const SymbolDictionaryOptions& options = SymbolDictionaryOptions());

// The region information of the text regions: kRegionWidth × kRegionHeight
// at (kRegionX, kRegionY).
ByteVector TextRegionInfo();
// Dictionary segment 1 and the table segments, then a page holding the
// text region over them.
ByteVector TextStreamWith(const ByteVector& dictionary, const ByteVector& text_data,
                          const std::vector<ByteVector>& tables = {});
// The same with an arithmetic text region.
ByteVector TextStream(const ByteVector& dictionary, uint32_t symbol_count,
                      const std::vector<TestBitmap>& symbols,
                      const std::vector<TextInstance>& instances,
                      const TextRegionOptions& options);
// Dictionary segment 1 and, when `text` is given, a text region over it.
Jbig2Outcome DecodeDictionaryPage(const ByteVector& dictionary, const ByteVector& text = {});

void ExpectOursEquals(const ByteVector& stream, const TestBitmap& expected,
                      const std::string& label, const ByteVector& globals = ByteVector());
// Ours and poppler's pixels both equal `expected`.
void ExpectOursAndPopplerAgree(const ByteVector& stream, const TestBitmap& expected,
                               const std::string& label);
// Ours and jbig2dec's pixels both equal `expected`.
void ExpectAllAgree(const ByteVector& stream, const TestBitmap& expected, const std::string& label,
                    const ByteVector& globals = ByteVector());

}  // namespace kqtest
