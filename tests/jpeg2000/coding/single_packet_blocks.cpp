/*
 * Takes a simple JPEG 2000 code-stream apart into its code-blocks. The marker segments up to SOD
 * give the component sizes, block size, coding modes and bit-plane bound; one packet per component
 * follows. HeaderBits feeds a packet header's bits to two tag trees, the pass count and the
 * segment lengths, and the body behind it is cut up among the blocks in the order the header
 * listed them. Each packet's end is the next one's start, so components must be read in sequence.
 * LoadBlockBuffer then copies a block into the structure the block decoder reads.
 */
#include "tests/jpeg2000/coding/single_packet_blocks.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "jpeg2000/codestream/block_buffer.h"

namespace kqtest {

namespace {

// Reads up to 4 bytes, the most significant first: FF 4F gives 0xFF4F. The cast to uint8_t keeps a
// negative char from setting all the higher bits.
uint32_t Big(const std::string& s, size_t at, int bytes) {
  if (at + size_t(bytes) > s.size()) throw std::runtime_error("code-stream cut short");
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | uint8_t(s[at + size_t(i)]);
  return value;
}

// Packet-header bits: after a 0xFF byte the next byte carries 7 bits.
class HeaderBits {
 public:
  HeaderBits(const std::string& data, size_t at) : data_(data), at_(at) {}
  int Bit() {
    if (left_ == 0) {
      // Looks at the previous byte before it is replaced. With 7 bits left, the shift below starts
      // at bit 6 and so passes over the stuffed top bit.
      const bool after_ff = byte_ == 0xFF;
      byte_ = int(Big(data_, at_++, 1));
      left_ = after_ff ? 7 : 8;
    }
    return (byte_ >> --left_) & 1;
  }
  int Bits(int count) {
    int value = 0;
    while (count-- > 0) value = (value << 1) | Bit();
    return value;
  }
  // The offset of the body: the header ends on a byte, and a header that
  // ends in 0xFF is followed by a stuffed byte.
  size_t End() const { return byte_ == 0xFF ? at_ + 1 : at_; }

 private:
  // Held by reference, so the code-stream must outlive the reader.
  const std::string& data_;
  size_t at_;
  int byte_ = 0;
  int left_ = 0;
};

// Level 0 holds the leaves, and each further level halves both sides, rounding up, as far as a
// single root: 5x3, 3x2, 2x1, 1x1. A parent holds the minimum of its children, so its bound is a
// start for theirs.
class TagTree {
 public:
  TagTree(int width, int height) {
    int w = width, h = height;
    for (;;) {
      levels_.push_back({w, h, std::vector<Node>(size_t(w) * size_t(h))});
      if (w == 1 && h == 1) break;
      w = (w + 1) / 2;
      h = (h + 1) / 2;
    }
  }
  // Decodes the leaf's value as far as `threshold`; true when it is below.
  bool Below(HeaderBits& bits, int x, int y, int threshold) {
    int low = 0;
    for (size_t level = levels_.size(); level-- > 0;) {
      Level& l = levels_[level];
      Node& node = l.nodes[size_t(y >> level) * size_t(l.width) + size_t(x >> level)];
      // Goes on from the larger of the parent's bound and the one this node kept from an earlier
      // query, so bits already read are not asked for again.
      if (low > node.low) node.low = low; else low = node.low;
      while (low < threshold && low < node.value) {
        // A 1 fixes the value at the current bound, a 0 raises the bound. With threshold 1, a 1
        // gives the value 0, and a 0 leaves the value open with the bound at 1.
        if (bits.Bit()) {
          node.value = low;
        } else {
          ++low;
        }
      }
      node.low = low;
    }
    return levels_[0].nodes[size_t(y) * size_t(levels_[0].width) + size_t(x)].value < threshold;
  }
  int Value(HeaderBits& bits, int x, int y) {
    // Without a real threshold each node on the path is read up to its 1 bit; in a tree of one
    // node the bits 0 0 1 give 2.
    Below(bits, x, y, INT_MAX);
    return levels_[0].nodes[size_t(y) * size_t(levels_[0].width) + size_t(x)].value;
  }

 private:
  struct Node {
    // Marks a value not yet decoded, which counts as below no threshold.
    int value = INT_MAX;
    int low = 0;
  };
  struct Level {
    int width, height;
    std::vector<Node> nodes;
  };
  std::vector<Level> levels_;
};

// A prefix code in which a field of all ones leads on to the next field: 0 is 1 pass, 10 is 2,
// 1101 is 4, 1111 00010 is 8, and nine ones with 7 more bits reach from 37 to 164.
int PassCount(HeaderBits& bits) {
  if (!bits.Bit()) return 1;
  if (!bits.Bit()) return 2;
  const int two = bits.Bits(2);
  if (two != 3) return 3 + two;
  const int five = bits.Bits(5);
  if (five != 31) return 6 + five;
  return 37 + bits.Bits(7);
}

int FloorLog2(int value) {
  int log = 0;
  while (value >>= 1) ++log;
  return log;
}

// The passes of each codeword segment among the first `passes`.
std::vector<int> SegmentPasses(int passes, int modes) {
  std::vector<int> segments;
  for (int z = 0; z < passes;) {
    int length = passes;
    if (modes & 4) {
      length = 1;
    } else if (modes & 1) {
      // The first 10 passes share a segment, then segments of two passes and of one take turns: 14
      // passes give 10, 2, 1 and a last 1, cut down from 2.
      length = z < 10 ? 10 - z : z % 3 == 0 ? 1 : 2;
    }
    length = std::min(length, passes - z);
    segments.push_back(length);
    z += length;
  }
  return segments;
}

struct Geometry {
  int width = 0, height = 0, block_width = 0, block_height = 0;
};

}  // namespace

SinglePacketStream ReadSinglePacketStream(const std::string& cs) {
  if (Big(cs, 0, 2) != 0xFF4F) throw std::runtime_error("no SOC");
  SinglePacketStream stream;
  std::vector<int> sampling_x, sampling_y;
  int image_x0 = 0, image_y0 = 0, image_x1 = 0, image_y1 = 0;
  int block_w = 0, block_h = 0, guard_bits = 0, exponent = 0;
  size_t at = 2;
  for (;;) {
    const uint32_t marker = Big(cs, at, 2);
    if (marker == 0xFF93) break;  // SOD
    const uint32_t length = Big(cs, at + 2, 2);
    const size_t body = at + 4;
    if (marker == 0xFF51) {
      image_x1 = int(Big(cs, body + 2, 4));
      image_y1 = int(Big(cs, body + 6, 4));
      image_x0 = int(Big(cs, body + 10, 4));
      image_y0 = int(Big(cs, body + 14, 4));
      const int count = int(Big(cs, body + 34, 2));
      for (int c = 0; c < count; ++c) {
        const uint32_t ssiz = Big(cs, body + 36 + size_t(c) * 3, 1);
        CodedComponent component;
        // The low 7 bits hold the depth less one and the top bit the sign: 0x87 is 8 bits, signed.
        component.precision = int(ssiz & 0x7F) + 1;
        component.is_signed = (ssiz & 0x80) != 0;
        stream.components.push_back(component);
        sampling_x.push_back(int(Big(cs, body + 37 + size_t(c) * 3, 1)));
        sampling_y.push_back(int(Big(cs, body + 38 + size_t(c) * 3, 1)));
      }
    } else if (marker == 0xFF52) {
      if (Big(cs, body, 1) != 0 || Big(cs, body + 2, 2) != 1 || Big(cs, body + 5, 1) != 0) {
        throw std::runtime_error("not one layer and one resolution without precincts");
      }
      // The exponents are stored less 2, so a 4 means 64 samples.
      block_w = 1 << (Big(cs, body + 6, 1) + 2);
      block_h = 1 << (Big(cs, body + 7, 1) + 2);
      stream.modes = int(Big(cs, body + 8, 1));
      if (Big(cs, body + 9, 1) != 1) throw std::runtime_error("not reversible");
    } else if (marker == 0xFF5C) {
      const uint32_t sqcd = Big(cs, body, 1);
      if ((sqcd & 0x1F) != 0) throw std::runtime_error("quantised");
      guard_bits = int(sqcd >> 5);
      exponent = int(Big(cs, body + 1, 1) >> 3);
    } else if (marker == 0xFF90 && Big(cs, body, 2) != 0) {
      throw std::runtime_error("more than one tile");
    }
    // A segment's length counts its own two bytes, which lie before `body`.
    at = marker == 0xFF90 ? body + 8 : body + length - 2;
    if (marker == 0xFF90) continue;
  }
  size_t data = at + 2;
  for (size_t c = 0; c < stream.components.size(); ++c) {
    CodedComponent& component = stream.components[c];
    // Image edges are divided by the sampling factor and rounded up: 101 at a factor of 2 gives
    // 51.
    const int x0 = (image_x0 + sampling_x[c] - 1) / sampling_x[c];
    const int y0 = (image_y0 + sampling_y[c] - 1) / sampling_y[c];
    component.width = (image_x1 + sampling_x[c] - 1) / sampling_x[c] - x0;
    component.height = (image_y1 + sampling_y[c] - 1) / sampling_y[c] - y0;
    component.k_max = guard_bits + exponent - 1;
    if (x0 != 0 || y0 != 0) throw std::runtime_error("image offset");
    const int columns = (component.width + block_w - 1) / block_w;
    const int rows = (component.height + block_h - 1) / block_h;
    HeaderBits bits(cs, data);
    if (!bits.Bit()) throw std::runtime_error("empty packet");
    TagTree inclusion(columns, rows), zero_planes(columns, rows);
    for (int by = 0; by < rows; ++by) {
      for (int bx = 0; bx < columns; ++bx) {
        CodedBlock block;
        block.x0 = bx * block_w;
        block.y0 = by * block_h;
        block.width = std::min(block_w, component.width - block.x0);
        block.height = std::min(block_h, component.height - block.y0);
        // Threshold 1 asks for inclusion in the first layer. A block left out keeps zero passes
        // and no bytes but is still listed, so the blocks stay in raster order.
        if (inclusion.Below(bits, bx, by, 1)) {
          block.missing_msbs = zero_planes.Value(bits, bx, by);
          block.passes = PassCount(bits);
          int lblock = 3;
          while (bits.Bit()) ++lblock;
          block.pass_lengths.assign(size_t(block.passes), 0);
          int first = 0;
          for (int passes : SegmentPasses(block.passes, stream.modes)) {
            // The field widens with the segment: an lblock of 3 and 10 passes make 3 + 3 = 6 bits.
            // The length is kept at the segment's first pass, and its other passes stay 0.
            block.pass_lengths[size_t(first)] = uint32_t(bits.Bits(lblock + FloorLog2(passes)));
            first += passes;
          }
        }
        component.blocks.push_back(block);
      }
    }
    data = bits.End();
    for (CodedBlock& block : component.blocks) {
      uint64_t total = 0;
      for (uint32_t length : block.pass_lengths) total += length;
      if (data + total > cs.size()) throw std::runtime_error("packet body cut short");
      block.bytes = cs.substr(data, size_t(total));
      data += size_t(total);
    }
  }
  return stream;
}

void LoadBlockBuffer(const CodedBlock& block, int modes, int k_max, block_buffer& buffer) {
  // Sizes go in with the height before the width.
  buffer.block_size = {block.height, block.width};
  buffer.region = {{0, 0}, {block.height, block.width}};
  buffer.modes = modes;
  buffer.band = 0;
  buffer.k_max_plus_roi = k_max;
  buffer.missing_msbs = block.missing_msbs;
  buffer.passes = block.passes;
  buffer.grow_pass_arrays(uint64_t(block.passes) + 1, false);
  for (size_t p = 0; p < block.pass_lengths.size(); ++p) buffer.pass_lengths[p] = block.pass_lengths[p];
  buffer.grow_bytes(block.bytes.size() + 2, false);
  std::memcpy(buffer.bytes.data(), block.bytes.data(), block.bytes.size());
}

}  // namespace kqtest
