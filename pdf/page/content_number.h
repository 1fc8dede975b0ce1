// Numbers in generated content: the base layer's plain decimal form, and
// for magnitudes from 2^31 on a real ("….0"), since as whole numbers they
// would read back as integers that no reader can hold.
#pragma once

#include <cmath>

#include "base/byte_string.h"
#include "base/text_buf.h"

inline TextBuf& operator<<(TextBuf& buffer, float value) {
  buffer << ByteString::FromFloat(value).AsView();
  if (std::isfinite(value) && std::fabs(value) >= 2147483648.0f) buffer << ".0";
  return buffer;
}
