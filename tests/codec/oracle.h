// Independent decoders run as separate programs. A missing program, or one
// that fails, throws: the test fails rather than skips.
#pragma once

#include <string>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

// zlib-flate -uncompress (from qpdf).
Bytes ZlibFlateUncompress(const Bytes& compressed);

// python3 base64.a85decode(adobe=True).
Bytes PythonA85Decode(const Bytes& text);

// Puts `data` as the only stream of a tiny PDF, with `dictionary_entries`
// (e.g. "/Filter /RunLengthDecode") in its dictionary, and returns what
// qpdf gives as its filtered stream data.
Bytes QpdfDecodeStream(const Bytes& data, const std::string& dictionary_entries);

}  // namespace kqtest
