// Whole pages drawn by a seeded generator from pieces the test encoder also
// codes, so that each page is exactly representable: text set from random
// glyph shapes, a halftone picture, a generic-coded logo and a refined
// region; and the page in each organisation a stream may have.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/jbig2/segment_writer.h"
#include "tests/codec/jbig2/test_bitmap.h"
#include "tests/codec/jbig2/test_encoder.h"

namespace kqtest {

struct PageArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// A page being built: its pixels and its segments, numbered as they come.
class GeneratedPage {
 public:
  GeneratedPage(int width, int height) : pixels(width, height) {}

  // Text in `area` from `glyph_count` random glyph shapes scaled by
  // `scale`: an arithmetic dictionary and region, or Huffman ones with MMR
  // collective bitmaps.
  void AddText(const PageArea& area, int glyph_count, int scale, bool huffman, uint32_t seed);
  // A grey picture in `area` through a pattern dictionary of ordered-dither
  // cells of `cell` pixels. With `skip` the grid reaches two cells past the
  // area on every side and HENABLESKIP leaves those cells out.
  void AddHalftone(const PageArea& area, int cell, uint32_t seed, bool skip = false);
  // A logo of rings and bars, generic-coded (template 0 with typical
  // prediction) or MMR-coded.
  void AddLogo(const PageArea& area, bool mmr);
  // `image` at (x, y) the same way.
  void AddGeneric(const TestBitmap& image, int x, int y, bool mmr);
  // `image` at (x, y), arithmetic-coded with the given template, AT pixels
  // and typical prediction.
  void AddGeneric(const TestBitmap& image, int x, int y, const GenericOptions& options);
  // The page's pixels in `area` refined into a changed copy of themselves.
  void AddRefinedRegion(const PageArea& area, uint32_t seed);

  TestBitmap pixels;
  // Segments that may go into global data (page association 0 there).
  std::vector<TestSegment> dictionaries;
  // Region segments in the order of their areas' top rows.
  std::vector<TestSegment> regions;
  // Bottom row + 1 of the lowest region.
  int bottom = 0;

 private:
  uint32_t next_number_ = 1;
  TestSegment NewSegment(uint8_t type, ByteVector data, std::vector<uint32_t> referred);
};

// Sequential and random-access files of the page (with a file header).
ByteVector SequentialFile(const GeneratedPage& page);
ByteVector RandomAccessFile(const GeneratedPage& page);
// A sequential file whose page is striped with unknown height: an end of
// stripe after each band of regions; the page ends at the last region.
ByteVector StripedFile(const GeneratedPage& page);
// The page as an embedded stream holding its dictionaries.
ByteVector EmbeddedStream(const GeneratedPage& page);
// The page as an embedded stream with its dictionaries in global data.
void EmbeddedStreams(const GeneratedPage& page, ByteVector* stream, ByteVector* globals);

// A mixed page of the given size: a logo at the origin refined in place,
// text over the upper half, and a halftone picture reaching the bottom edge.
GeneratedPage MixedPage(int width, int height, uint32_t seed, bool huffman_text);

}  // namespace kqtest
