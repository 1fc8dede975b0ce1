// What a caller asks of one object parse, and what the parse records.
#pragma once

#include <cstdint>

// Return the object's type instead of building it.
constexpr uint8_t kPdfParseTypeOnly = 1;
// Return a dictionary as it stands; do not look for "stream" after it.
constexpr uint8_t kPdfParseNoStream = 2;

struct PdfParseContext {
  uint8_t flags = 0;
  // Positions recorded while parsing, relative to the header.
  uint32_t dict_start = 0;  // at "<<"
  uint32_t dict_end = 0;    // after ">>"
  uint32_t data_start = 0;  // the first byte of stream data
  uint32_t data_end = 0;    // after the stream data
  // A type-only parse reports the type here (0: no object) and builds nothing.
  uint8_t type = 0;
};
