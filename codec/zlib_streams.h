// zlib streams whose record and every internal block come from the memory
// manager.
#pragma once

#include <cstddef>
#include <cstdint>

struct z_stream_s;

// zlib's allocation hooks: items × size bytes from MemAllocEx (null when the
// product overflows), and MemFreeEx.
void* AllocBlockCallback(void* opaque, unsigned items, unsigned size);
void FreeBlockCallback(void* opaque, void* block);

// An inflate stream reading `size` bytes at `src`; null when it cannot be
// set up.
z_stream_s* OpenInflateStream(const uint8_t* src, uint32_t size);
void CloseInflateStream(z_stream_s* stream);  // null is ignored

// A deflate stream at zlib's default level for `input_size` bytes, its
// window no larger than they need; null when it cannot be set up.
z_stream_s* OpenDeflateStream(uint64_t input_size);
void CloseDeflateStream(z_stream_s* stream);  // null is ignored

// Inflates up to `size` bytes into `dest` and returns how many it wrote.
size_t InflateInto(z_stream_s* stream, uint8_t* dest, size_t size);
