// The JPEG module's incremental decoding context: data arrives in blocks,
// and libjpeg suspends when it needs more.
#pragma once

#include <cstdint>

#include "codec/jpeg_library.h"

struct JpegContext {
  JpegErrorManager errors;  // holds the jump point
  jpeg_decompress_struct info;
  JpegBlockSource source;
  void (*free_block)(void* block, uint32_t flags);  // frees the context itself
  // Set by a libjpeg error: its state is then unusable, and every later
  // entry fails without touching it.
  bool failed;
};

// Null when the context cannot be allocated or libjpeg fails to start.
JpegContext* StartJpegContext();
void FinishJpegContext(JpegContext* context);
// 0 header read (outputs set), 1 error or not an image header, 2 more input
// needed.
int ReadJpegContextHeader(JpegContext* context, int* width, int* height, int* n_comps);
// Starts decompression scaled by 1 / scale_denom; false on an error (now
// or earlier) or when more input is needed.
bool StartJpegContextScanlines(JpegContext* context, int scale_denom);
// True when exactly one row was read into `buffer`; false on an error (now
// or earlier) or when more input is needed.
bool ReadJpegContextScanline(JpegContext* context, uint8_t* buffer);
