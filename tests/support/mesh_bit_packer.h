// Writes the packed vertex data of mesh shadings: values of any width from 1
// to 32 bits, most significant bit first, with byte alignment where a mesh
// type asks for it.
#pragma once

#include <cstdint>
#include <string>

namespace kqtest {

class MeshBitPacker {
 public:
  // The low `bits` bits of `value`.
  void Put(uint32_t value, int bits);
  // Pads with zero bits to the next whole byte.
  void Align();
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int used_bits_ = 0;  // bits used in the last byte, 0 when it is full
};

}  // namespace kqtest
