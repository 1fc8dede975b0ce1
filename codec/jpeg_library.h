// What the JPEG module's parts share over libjpeg: the error manager that
// jumps back to the entry that called libjpeg, the memory cap on libjpeg's
// own buffers, and the source managers over data in memory.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// clang-format off: .clang-format sorts C headers first, but jpeglib.h needs
// FILE and size_t declared before it.
#include <jpeglib.h>
// clang-format on

// Every entry that calls libjpeg sets `jump` first (setjmp) in a small
// function that holds no object with a destructor; a libjpeg error jumps
// back there. libjpeg's messages go nowhere.
struct JpegErrorManager {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Fills the manager and returns the part to hand to libjpeg.
jpeg_error_mgr* InitJpegErrors(JpegErrorManager* errors);

// libjpeg allocates through its own allocator, outside the memory manager.
// Its whole-image buffers (multi-scan images) are kept within the codec
// size limit: an image that needs more fails when decompression starts,
// before they are allocated.
void LimitJpegMemory(j_common_ptr info);

// Source over a whole JPEG in memory. Asked for more after the last byte, it
// hands out an end-of-image marker, as libjpeg's own file source does: data
// cut off before its end is read to its last byte, and what was decoded from
// it is kept.
struct JpegDataSource {
  jpeg_source_mgr manager;
  const uint8_t* data;
  size_t size;
  bool past_end;  // reading the marker of its own
};

void InitJpegDataSource(JpegDataSource* source, const uint8_t* data, size_t size);
// Bytes of the data that libjpeg has consumed.
size_t JpegDataSourceConsumed(const JpegDataSource& source);

// Source over data that arrives in blocks: when libjpeg needs more it
// suspends, and a skip beyond the current block goes on in the next ones.
struct JpegBlockSource {
  jpeg_source_mgr manager;
  size_t skip_pending;
};

void InitJpegBlockSource(JpegBlockSource* source);
// Makes `data` the current block, after dropping what a skip still owes.
void GiveJpegBlock(JpegBlockSource* source, const uint8_t* data, size_t size);

// Data with anything before its first FF D8 (start of image) left out; as
// given when there is none.
void SkipToStartOfImage(const uint8_t** data, size_t* size);
