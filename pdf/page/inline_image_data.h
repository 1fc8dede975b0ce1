// The parts of an inline image ("BI" ... "ID" data "EI") that do not need
// the interpreter: expanding the abbreviated dictionary, and finding and
// decoding the data that follows "ID".
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PdfDictionary;
class PdfObject;

// Replaces abbreviated keys ("W", "CS", ...) and names ("G", "Fl", ...) by
// their full forms, in nested arrays and dictionaries too.
void ExpandInlineImageAbbreviations(PdfObject* object);

// The image's data: decoded by its first filter where that filter is known
// and accepts the data, else copied raw when the image has no filter.
struct InlineImageData {
  InlineImageData() = default;
  InlineImageData(const InlineImageData&) = delete;
  InlineImageData& operator=(const InlineImageData&) = delete;
  ~InlineImageData() { MemFree(bytes); }

  uint8_t* bytes = nullptr;  // from MemAlloc; handed on to the stream
  uint32_t size = 0;
  uint32_t consumed = 0;  // source bytes the data took
};

// The bytes the samples of the image take: `components` per pixel (1 bit
// per pixel without a colour space); 0 or less gives no data, and the
// result is kept within the codec limit.
uint32_t ExpectedInlineImageSize(const PdfDictionary* dict, int components);

// Reads the data at `source` (after the white space that follows "ID") for
// an image of `expected` bytes. With a filter, its first step is decoded and
// removed from `dict`; false (the image is dropped) when that filter is
// unknown or rejects the data.
bool ReadInlineImageData(const uint8_t* source, uint32_t size, PdfDictionary* dict, int components,
                         uint32_t expected, InlineImageData* out);

// The offset just after the first "EI" at or after `from` that stands as a
// word: at `from` or after white space, and followed by white space, a
// delimiter or the end. `size` when there is none.
uint32_t FindInlineImageEnd(const uint8_t* data, uint32_t size, uint32_t from);
