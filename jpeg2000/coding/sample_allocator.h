// The line memory of one tile. Engines reserve what they will need while
// they are built; one buffer is then allocated, and lines and block rows are
// created from it at their first pull. Sums are kept in 64 bits and every
// create is checked against the buffer, so a wide tile gets a core error
// rather than lines past the buffer's end.
#pragma once

#include <cstdint>

class sample_allocator {
 public:
  sample_allocator() = default;
  ~sample_allocator();
  sample_allocator(const sample_allocator&) = delete;
  sample_allocator& operator=(const sample_allocator&) = delete;

  // Adds `count` × (align8(before × s) + align8(after × s)) bytes to the
  // reservation, s being 2 or 4; answers the bytes added. A reservation
  // beyond the decoder's limit on one block is the core heap error.
  uint64_t reserve(bool sixteen_bit, int64_t before, int64_t after, int64_t count);
  // Ends the reservations: grows the buffer to them when it is smaller.
  void finish_reservations();
  // Storage for samples [-before, after) of a reserved line or buffer; a
  // create beyond the buffer is a core error.
  int16_t* create_16(int64_t before, int64_t after);
  int32_t* create_32(int64_t before, int64_t after);
  // Starts over for the next tile; the buffer is kept.
  void restart();

  bool pre_creation() const { return pre_creation_; }
  uint64_t bytes_reserved() const { return reserved_; }
  uint64_t bytes_used() const { return used_; }

 private:
  uint8_t* take(uint64_t offset, uint64_t bytes);

  bool pre_creation_ = true;
  uint64_t reserved_ = 0;
  uint64_t used_ = 0;
  uint64_t size_ = 0;
  uint8_t* buffer_ = nullptr;
};

// One line of samples in one of four forms: 16-bit reversible integers,
// 16-bit fixed point with 13 fraction bits, 32-bit integers, 32-bit floats.
// Each line has 2 samples before its first and 8 beyond its width, for the
// extensions of the synthesis and the trailing samples of the interleave.
class sample_line {
 public:
  // Reserves the line's storage in `allocator`.
  void pre_create(sample_allocator* allocator, int width, bool integers, bool sixteen_bit);
  // Takes the reserved storage; the allocator must have left pre-creation.
  void create();

  int width() const { return width_; }
  bool integers() const { return integers_; }
  bool sixteen_bit() const { return sixteen_bit_; }
  bool created() const { return created_; }
  int16_t* words16() const { return static_cast<int16_t*>(samples_); }
  int32_t* words32() const { return static_cast<int32_t*>(samples_); }
  float* floats() const { return static_cast<float*>(samples_); }

 private:
  int width_ = 0;
  bool integers_ = false;
  bool sixteen_bit_ = false;
  bool reserved_ = false;
  bool created_ = false;
  sample_allocator* allocator_ = nullptr;
  void* samples_ = nullptr;
};
