// The records of a JBIG2 data stream's structure (ITU-T T.88 clause 7):
// segments with their results, page information and region information.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"
#include "codec/jbig2/jbig2_stream.h"

struct Jbig2Bitmap;

enum class Jbig2ResultKind : uint32_t {
  kNone = 0,
  kBitmap = 1,
  kSymbolDictionary = 2,
  kPatternDictionary = 3,
  kHuffmanTable = 4,
};

struct Jbig2Segment {
  // A segment refers to at most this many others.
  static constexpr uint32_t kMaxReferred = 64;
  static constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

  Jbig2Allocator* allocator = nullptr;
  uint32_t number = 0;
  uint8_t flags = 0;
  int32_t referred_count = 0;
  uint32_t* referred = nullptr;
  uint32_t page_association = 0;
  uint32_t data_length = 0;
  uint32_t data_start = 0;  // stream index of the data part when the header was read
  uint32_t header_read = 0;
  Jbig2ResultKind result_kind = Jbig2ResultKind::kNone;
  void* result = nullptr;

  uint8_t type() const { return flags & 0x3F; }

  static Jbig2Segment* Create(Jbig2Allocator* allocator);
  // Frees the referred-to numbers and the result by its kind.
  static void Destroy(Jbig2Segment* segment);
  void ClearResult();

  // Reads the header at the stream position: 0, -2 or -6 with the message
  // reported.
  int ReadHeader(Jbig2Stream* stream);
};

struct Jbig2PageInfo {
  static constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

  Jbig2Allocator* allocator = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_resolution = 0;
  uint32_t y_resolution = 0;
  uint8_t flags = 0;
  uint32_t striped = 0;
  uint16_t max_stripe_size = 0;

  int default_pixel() const { return (flags >> 2) & 1; }
  // Reads the 19 bytes; false when they are not there.
  bool Read(Jbig2Stream* stream);
};

struct Jbig2RegionInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint8_t flags = 0;

  uint8_t combination_operator() const { return flags & 7; }
  // Reads the 17 bytes; false when fewer remain.
  bool Read(Jbig2Stream* stream);
};
