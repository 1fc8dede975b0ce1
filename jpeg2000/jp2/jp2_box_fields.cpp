/*
 * Collects a body of unknown length by offering each read all the free space of the array, until
 * one comes back short.
 */
#include "jpeg2000/jp2/jp2_box_fields.h"

int read_rest_of_box(jp2_input_box& box, jp2_array<uint8_t>& bytes) {
  constexpr int kFirstChunk = 4096;
  int length = 0;
  for (;;) {
    if (bytes.capacity() - length < 1) bytes.grow(int64_t(length) + kFirstChunk, 0, true);
    const int wanted = bytes.capacity() - length;
    const int delivered = box.read(bytes.data() + length, wanted);
    length += delivered;
    if (delivered < wanted) return length;
  }
}
