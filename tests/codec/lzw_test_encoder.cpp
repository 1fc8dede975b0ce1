#include "tests/codec/lzw_test_encoder.h"

#include <map>
#include <utility>

namespace kqtest {

namespace {

class BitWriter {
 public:
  void Write(uint32_t code, int width) {
    for (int bit = width - 1; bit >= 0; bit--) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if (code >> bit & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
      used_++;
    }
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  size_t used_ = 0;
};

constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;

}  // namespace

Bytes LzwEncode(const Bytes& data, int early_change) {
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next_code = 258;
  BitWriter out;
  // The width the decoder will use for the next code: it has seen one
  // table entry fewer than the encoder has made.
  auto width = [&] {
    const uint32_t reach = next_code + uint32_t(early_change);
    return reach >= 2049 ? 12 : reach >= 1025 ? 11 : reach >= 513 ? 10 : 9;
  };
  out.Write(kClear, 9);
  if (data.empty()) {
    out.Write(kEnd, 9);
    return out.Take();
  }
  uint32_t current = data[0];
  for (size_t i = 1; i < data.size(); i++) {
    const auto key = std::make_pair(current, data[i]);
    const auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    out.Write(current, width());
    table[key] = next_code++;
    if (next_code + uint32_t(early_change) >= 4095) {
      out.Write(kClear, width());
      table.clear();
      next_code = 258;
    }
    current = data[i];
  }
  out.Write(current, width());
  next_code++;  // the decoder adds an entry for this last code too
  out.Write(kEnd, width());
  return out.Take();
}

Bytes PackCodes(const std::vector<uint32_t>& codes, int width) {
  BitWriter out;
  for (uint32_t code : codes) out.Write(code, width);
  return out.Take();
}

}  // namespace kqtest
