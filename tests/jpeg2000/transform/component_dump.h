// Every component of every tile pulled line by line through the decoder's
// engines (with the colour transform where a tile asks for it) and turned
// into integers at the component's precision; and the independent decoder's
// PGX output of the same code-stream, one file per component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqtest {

class TempDir;

struct ComponentImage {
  int width = 0, height = 0, precision = 0;
  bool is_signed = false;
  std::vector<int64_t> samples;
};

// Throws the core error's integer on a core error.
std::vector<ComponentImage> DumpComponents(const std::string& codestream, bool sixteen_bit,
                                           int discard_levels = 0);

// opj_decompress of `codestream` into PGX files, read back.
std::vector<ComponentImage> OpjComponents(const TempDir& dir, const std::string& codestream,
                                          int discard_levels = 0);

struct ComponentDifference {
  int64_t peak = 0;
  double mean_square = 0;
  std::string mismatch;  // a size or precision mismatch, else ""
};
ComponentDifference CompareComponents(const ComponentImage& got, const ComponentImage& expected);

}  // namespace kqtest
