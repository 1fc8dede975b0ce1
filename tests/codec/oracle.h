// Independent decoders run as separate programs. A missing program, or one
// that fails, throws: the test fails rather than skips.
#pragma once

#include <string>
#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

// Runs `program` with `input` as its standard input (fed while the output is
// read, so a large input cannot block) and gives its standard output.
Bytes Run(const std::string& program, const std::vector<std::string>& arguments,
          const Bytes& input = Bytes());

// zlib-flate -uncompress (from qpdf).
Bytes ZlibFlateUncompress(const Bytes& compressed);

// python3 base64.a85decode(adobe=True).
Bytes PythonA85Decode(const Bytes& text);

// Puts `data` as the only stream of a tiny PDF, with `dictionary_entries`
// (e.g. "/Filter /RunLengthDecode") in its dictionary, and returns what
// qpdf gives as its filtered stream data.
Bytes QpdfDecodeStream(const Bytes& data, const std::string& dictionary_entries);

}  // namespace kqtest
