// A compressed source over bytes in memory, seekable or sequential only,
// for the tests of everything that reads JPEG 2000 data.
#pragma once

#include <string>
#include <vector>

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

 protected:
  // Reads start over on `bytes`.
  void Replace(std::string bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
  }

 private:
  std::string bytes_;
  bool seekable_;
  size_t position_ = 0;
};

// A source that says it caches data-bins (capability 4, sequential): reads
// give the linear stream until a tile-header or precinct bin is selected,
// then that bin's bytes; a bin it does not hold is refused.
class j2k_caching_memory_source : public j2k_memory_source {
 public:
  j2k_caching_memory_source(std::string stream, std::vector<std::string> tile_header_bins,
                            std::vector<std::string> precinct_bins)
      : j2k_memory_source(std::move(stream), false),
        tile_header_bins_(std::move(tile_header_bins)),
        precinct_bins_(std::move(precinct_bins)) {}

  int query_capabilities() override { return kJ2kSourceSequential | kJ2kSourceCache; }
  bool select_tile_header_bin(int tile_number, int tile_count) override;
  bool select_precinct_bin(int precinct_id) override;

 private:
  bool SelectBin(const std::vector<std::string>& bins, int index);

  std::vector<std::string> tile_header_bins_;
  std::vector<std::string> precinct_bins_;
};

}  // namespace kqtest
