// The bytes of an image file, read front to back by the decoders: from an
// open file or from a COM stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/com/com_interfaces.h"

namespace kq {

class ImageInput {
 public:
  virtual ~ImageInput() = default;
  // Up to `size` bytes; fewer only at the end of the data or on an error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  // Back to the first byte, for the next decoding pass.
  virtual bool Rewind() = 0;
  // Bytes from the first to the end, so that a header may be checked
  // against the data it promises; 0 when unknown.
  virtual uint64_t Size() = 0;

  // Whether exactly `size` bytes came.
  bool ReadExactly(void* buffer, size_t size) { return Read(buffer, size) == size; }
  // Passes over `count` bytes; false when the data ends first.
  bool Skip(uint64_t count);
};

// Takes the file, which is closed with the input.
std::unique_ptr<ImageInput> FileImageInput(FILE* file);
// Holds a reference to the stream; the data starts at its current position.
// Null when the stream cannot tell its position.
std::unique_ptr<ImageInput> StreamImageInput(IStream* stream);

}  // namespace kq
