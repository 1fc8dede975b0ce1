// The encoders behind the basic module. Each writes into `dest` and returns
// the number of bytes it wrote; with a null `dest` it only counts them.
#pragma once

#include <cstdint>
#include <cstring>

uint64_t EncodeRunLength(const uint8_t* src, uint32_t size, uint8_t* dest);
uint64_t EncodeAscii85(const uint8_t* src, uint32_t size, uint8_t* dest);

// Appends bytes to an output buffer, or only counts them when there is none.
class EncoderSink {
 public:
  explicit EncoderSink(uint8_t* dest) : dest_(dest) {}

  void Put(uint8_t byte) {
    if (dest_) dest_[count_] = byte;
    count_++;
  }
  void Put(const uint8_t* bytes, uint32_t length) {
    if (dest_) std::memcpy(dest_ + count_, bytes, length);
    count_ += length;
  }
  uint64_t count() const { return count_; }

 private:
  uint8_t* dest_;
  uint64_t count_ = 0;
};
