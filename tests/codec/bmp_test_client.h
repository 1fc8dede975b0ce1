// A BmpModule caller for the tests: decodes a whole file fed in pieces and
// keeps what the decoder reported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "codec/bmp_module.h"
#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct BmpDecoded {
  int header_result = 0;
  int load_result = 0;  // 0 also when the header already failed
  std::string error;
  BmpModule::ImageInfo info = {};
  std::vector<uint32_t> palette;
  std::vector<int32_t> row_order;  // row numbers as delivered
  std::map<int32_t, Bytes> rows;   // width × components bytes each
  std::vector<uint32_t> seeks;
};

// `piece` 0 feeds the whole file at once. With `refuse_seek` the caller
// cannot move to the pixel data; without `keep_rows` only the row numbers
// are kept (for hostile files that claim huge rows).
BmpDecoded DecodeBmp(const Bytes& file, size_t piece = 0, bool refuse_seek = false,
                     bool keep_rows = true);

// The rows top-down as R, G, B (palette indices looked up); empty unless
// every row arrived.
Bytes BmpToRgb(const BmpDecoded& decoded);

}  // namespace kqtest
