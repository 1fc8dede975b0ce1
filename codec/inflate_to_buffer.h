// Inflates a whole zlib stream into a new buffer.
#pragma once

#include <cstdint>

// Inflates `size` bytes at `src` into a new buffer (*out, *out_size; the
// caller frees it with MemFree) and returns the source bytes consumed. The
// first buffer holds `estimate` bytes, or 2 × size without an estimate, and
// grows in doubling steps. A damaged or truncated stream keeps what it
// produced. Gives -1 and no buffer when an allocation fails or the output
// passes the codec size limit.
int64_t InflateToBuffer(const uint8_t* src, uint32_t size, uint32_t estimate, uint8_t** out,
                        uint32_t* out_size);
