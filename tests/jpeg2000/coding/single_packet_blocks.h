// The code-blocks of a code-stream of one tile, one resolution and one layer
// without precinct partition (as `opj_compress -n 1` writes by default), read
// from its packets by a small reader of the tests' own: each component's one
// packet holds every code-block of its LL subband.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class block_buffer;

namespace kqtest {

struct CodedBlock {
  int x0 = 0, y0 = 0, width = 0, height = 0;  // within the component
  int missing_msbs = 0;
  int passes = 0;
  std::vector<uint32_t> pass_lengths;  // per pass; 0 inside a segment
  std::string bytes;
};

struct CodedComponent {
  int width = 0, height = 0, precision = 0;
  bool is_signed = false;
  int k_max = 0;
  std::vector<CodedBlock> blocks;
};

struct SinglePacketStream {
  int modes = 0;
  std::vector<CodedComponent> components;
};

// Throws std::runtime_error when the stream is not of that simple kind.
SinglePacketStream ReadSinglePacketStream(const std::string& codestream);

// Fills `buffer` with the block as the code-stream would hand it over.
void LoadBlockBuffer(const CodedBlock& block, int modes, int k_max, block_buffer& buffer);

}  // namespace kqtest
