// Image files written by tests/support/image_fixtures.py (the Python imaging
// library and a few hand-made kinds), with what a reader must make of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqtest {

struct ImageFixture {
  enum class Check { kExact, kNear, kDjpeg };

  std::string name;  // "png-p4"
  std::string path;
  uint32_t pixel_format;  // as the imaging library reports it
  int depth;              // bits per pixel of the loaded bitmap
  int palette_count;      // entries of the file's palette
  int width;
  int height;
  Check check;
  // B, G, R, A per pixel, rows top-down: the expected pixels (for kDjpeg,
  // djpeg's output, opaque).
  std::string bgra;
};

// Every fixture, written once per test process into a folder of its own.
const std::vector<ImageFixture>& SharedImageFixtures();
const ImageFixture& SharedImageFixture(const std::string& name);

// The largest difference of any channel between two BGRA images.
int LargestChannelDifference(const std::string& a, const std::string& b);

}  // namespace kqtest
