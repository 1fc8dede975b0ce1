/*
 * Creates and tears down zlib streams and drains inflate output into a caller's buffer. Both open
 * functions start from the same zeroed record with the two allocation hooks already in place, so
 * zlib's internal blocks go through the memory manager from the first one. The stream carries the
 * input position and all other state between calls, so repeated inflating continues where the last
 * call stopped. A stream must be closed by the function that matches how it was opened.
 */
#include "codec/zlib_streams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/memory_manager.h"

// Where size_t has 32 bits, 65536 × 65536 would wrap to 0; a null return makes zlib report a
// memory error instead of writing past a tiny block.
void* AllocBlockCallback(void*, unsigned items, unsigned size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(size_t{items}, size_t{size}, &bytes)) return nullptr;
  return MemAllocEx(bytes, 0);
}

void FreeBlockCallback(void*, void* block) { MemFreeEx(block, 0); }

namespace {

// zlib's init calls read the hooks, the opaque pointer and the input fields, so they must be set
// or zero before any init.
z_stream* NewStreamRecord() {
  auto* stream = static_cast<z_stream*>(MemAlloc(sizeof(z_stream)));
  if (!stream) return nullptr;
  std::memset(stream, 0, sizeof(z_stream));
  stream->zalloc = AllocBlockCallback;
  stream->zfree = FreeBlockCallback;
  return stream;
}

}  // namespace

z_stream_s* OpenInflateStream(const uint8_t* src, uint32_t size) {
  z_stream* stream = NewStreamRecord();
  if (!stream) return nullptr;
  if (inflateInit(stream) != Z_OK) {
    // A failed init releases its own internal state, so just the record is left to free.
    MemFree(stream);
    return nullptr;
  }
  // The input is not copied: `src` must stay alive and unchanged until inflating is done.
  stream->next_in = const_cast<Bytef*>(src);
  stream->avail_in = size;
  return stream;
}

void CloseInflateStream(z_stream_s* stream) {
  if (!stream) return;
  // zlib frees its blocks through the hooks stored in the record, so this must come before the
  // record is freed.
  inflateEnd(stream);
  MemFree(stream);
}

z_stream_s* OpenDeflateStream(uint64_t input_size) {
  // The smallest window that holds the whole input with zlib's lookahead
  // finds every match the largest would, and takes a few kilobytes where
  // the largest takes 256: a page's short content stream should not cost
  // that much memory to compress.
  constexpr uint64_t kLookahead = 262;
  constexpr int kDefaultMemoryLevel = 8;  // deflateInit's
  int window_bits = 9;
  // For 1000 bytes the target is 1262: 512 and 1024 are too small, so the loop stops at 11 bits
  // (2048) and the memory level becomes 4. At 15 bits the level reaches 8.
  while (window_bits < MAX_WBITS && (uint64_t{1} << window_bits) < input_size + kLookahead) {
    ++window_bits;
  }
  const int memory_level = std::clamp(window_bits - 7, 1, kDefaultMemoryLevel);
  z_stream* stream = NewStreamRecord();
  if (!stream) return nullptr;
  if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, memory_level,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    MemFree(stream);
    return nullptr;
  }
  return stream;
}

void CloseDeflateStream(z_stream_s* stream) {
  if (!stream) return;
  deflateEnd(stream);
  MemFree(stream);
}

size_t InflateInto(z_stream_s* stream, uint8_t* dest, size_t size) {
  stream->next_out = dest;
  stream->avail_out = uInt(size);
  // The loop ends when the buffer is full, at the end of the stream, when input runs out or on
  // corrupt data. Bytes written before that still count, and the result does not tell these cases
  // apart.
  while (stream->avail_out > 0 && inflate(stream, Z_SYNC_FLUSH) == Z_OK) {
  }
  return size - stream->avail_out;
}
