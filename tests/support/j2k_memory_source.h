// A compressed source over bytes in memory, seekable or sequential only,
// for the tests of everything that reads JPEG 2000 data.
#pragma once

#include <string>

#include "jpeg2000/jp2/j2k_compressed_source.h"

namespace kqtest {

class j2k_memory_source : public j2k_compressed_source {
 public:
  // Capabilities 1 and 2 when `seekable`, else 1 alone.
  j2k_memory_source(std::string bytes, bool seekable)
      : bytes_(std::move(bytes)), seekable_(seekable) {}

  int query_capabilities() override;
  int read(uint8_t* buffer, int count) override;
  // False on a sequential source, and for an offset outside the bytes; the
  // end itself may be sought.
  bool seek(int offset) override;
  int tell() override { return seekable_ ? int(position_) : -1; }

 private:
  std::string bytes_;
  bool seekable_;
  size_t position_ = 0;
};

}  // namespace kqtest
