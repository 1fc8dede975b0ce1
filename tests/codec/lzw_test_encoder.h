// A plain LZW encoder for test data: 9- to 12-bit codes, most significant
// bit first, a clear code first and whenever the table is full, the end code
// last. `early_change` 1 widens codes one code early, as PDF's default.
#pragma once

#include "tests/codec/codec_test_util.h"

namespace kqtest {

Bytes LzwEncode(const Bytes& data, int early_change);

}  // namespace kqtest
