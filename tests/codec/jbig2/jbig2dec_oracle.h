// jbig2dec as the independent JBIG2 decoder. A missing program or a failed
// decode throws, so the test fails rather than skips.
#pragma once

#include <string>

#include "tests/codec/jbig2/segment_writer.h"
#include "tests/codec/jbig2/test_bitmap.h"

namespace kqtest {

// The pixels of a binary PBM file; throws when it is not one.
TestBitmap ParsePbm(const std::string& pbm);

// A stand-alone file with its file header.
TestBitmap Jbig2decFile(const ByteVector& file);
// An embedded stream, with the global segments when `globals` is not empty.
TestBitmap Jbig2decEmbedded(const ByteVector& page, const ByteVector& globals = ByteVector());

// poppler's reading of an embedded stream (with optional globals) as the
// only image of a one-page PDF, rendered by pdftoppm -mono -r 72: the
// referee when jbig2dec and the source disagree.
TestBitmap PdftoppmEmbedded(const ByteVector& page, const ByteVector& globals, int width,
                            int height);

}  // namespace kqtest
