// Flate fixtures made with zlib on the test side.
#pragma once

#include "tests/codec/codec_test_util.h"

namespace kqtest {

// A whole zlib stream of `data`.
Bytes ZlibCompress(const Bytes& data, int level = 6);

// A zlib stream of `head` then `tail`, with a full flush between them so
// that the tail starts a fresh block at byte `*tail_offset` of the stream.
Bytes ZlibCompressInTwoParts(const Bytes& head, const Bytes& tail, size_t* tail_offset);

}  // namespace kqtest
