// A plain LZW encoder for test data: 9- to 12-bit codes, most significant
// bit first, a clear code first and whenever the table is full, the end code
// last. `early_change` 1 widens codes one code early, as PDF's default.
#pragma once

#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

Bytes LzwEncode(const Bytes& data, int early_change);

// `codes` written as they stand, `width` bits each, for hand-made streams.
Bytes PackCodes(const std::vector<uint32_t>& codes, int width);

}  // namespace kqtest
