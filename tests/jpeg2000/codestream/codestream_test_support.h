// A code-stream opened over bytes in memory, for the tests of the state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {

struct OpenedCodestream {
  // Opens on a memory source; `error` is the core error, "" when it opened.
  OpenedCodestream(std::string bytes, bool seekable) : source(std::move(bytes), seekable) {
    MessageCapture capture;
    try {
      codestream.open_input(&source);
    } catch (int) {
      error = capture.errors.text.empty() ? "?" : capture.errors.text;
    }
  }
  ~OpenedCodestream() { codestream.close(); }
  RegionDims Region(int component) {
    RegionDims out;
    codestream.get_image_region(component, out);
    return out;
  }
  RegionDims TileRange() {
    RegionDims out;
    codestream.get_tile_range(out);
    return out;
  }

  j2k_memory_source source;
  j2k_codestream codestream;
  std::string error;
};

// The HH band of the highest resolution of a tile's first component, and
// its valid blocks.
inline subband_handle TopHighBand(const tile_handle& tile, RegionDims& valid) {
  subband_handle band = tile.access_component(0).access_resolution().access_subband(3);
  RegionCoords size;
  band.get_valid_blocks(valid, size);
  return band;
}

inline void ExpectRegion(const RegionDims& got, const RegionDims& expected) {
  EXPECT_EQ(got.pos.y, expected.pos.y);
  EXPECT_EQ(got.pos.x, expected.pos.x);
  EXPECT_EQ(got.size.y, expected.size.y);
  EXPECT_EQ(got.size.x, expected.size.x);
}

}  // namespace kqtest
