#include "codec/inflate_to_buffer.h"

#include <zlib.h>

#include <algorithm>

#include "base/memory_manager.h"
#include "base/codec_limits.h"
#include "codec/zlib_streams.h"

namespace {

constexpr uint64_t kMinGrowthStep = 10240;
constexpr uint64_t kMaxRatioGuess = 32;

// Output buffer of the inflate loop; owns its block until Release.
class GrowingBuffer {
 public:
  ~GrowingBuffer() { MemFree(data_); }

  bool Allocate(uint64_t capacity) {
    data_ = static_cast<uint8_t*>(MemAlloc(capacity));
    capacity_ = capacity;
    return data_ != nullptr;
  }
  bool Resize(uint64_t capacity) {
    auto* grown = static_cast<uint8_t*>(MemReallocEx(data_, capacity, 0));
    if (!grown) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
  }
  uint8_t* Release() {
    uint8_t* data = data_;
    data_ = nullptr;
    return data;
  }
  uint8_t* data() const { return data_; }
  uint64_t capacity() const { return capacity_; }

 private:
  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
};

// Next capacity of a full buffer, or 0 when the output would pass the limit.
uint64_t NextCapacity(const z_stream& stream, uint64_t capacity, uint64_t step, uint32_t size,
                      bool estimated) {
  if (capacity >= kMaxCodecBufferSize) return 0;
  uint64_t next = capacity + step;
  if (!estimated && stream.total_in > 0) {
    // Guess the whole output from the ratio so far, at most 32 × the input.
    const uint64_t ratio = (stream.total_in + stream.total_out - 1) / stream.total_in;
    const uint64_t guess = std::min(ratio, kMaxRatioGuess) * size;
    next = std::max(next, guess);
  }
  return std::min(next, kMaxCodecBufferSize);
}

}  // namespace

int64_t InflateToBuffer(const uint8_t* src, uint32_t size, uint32_t estimate, uint8_t** out,
                        uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  const bool estimated = estimate > 0;
  GrowingBuffer buffer;
  const uint64_t first_capacity = estimated ? estimate : 2 * uint64_t{size};
  if (!buffer.Allocate(std::min(first_capacity, kMaxCodecBufferSize))) return -1;
  uint64_t step = estimated ? kMinGrowthStep : std::max<uint64_t>(size, kMinGrowthStep);

  z_stream* stream = OpenInflateStream(src, size);
  if (!stream) return -1;
  stream->next_out = buffer.data();
  stream->avail_out = uInt(buffer.capacity());
  // Stream end and data errors end the loop alike: a damaged stream keeps
  // what it produced. Running out of memory or past the limit fails.
  int status = Z_OK;
  bool failed = false;
  while ((status = inflate(stream, Z_SYNC_FLUSH)) == Z_OK) {
    if (stream->avail_out > 0) continue;
    const uint64_t produced = stream->total_out;
    const uint64_t capacity = NextCapacity(*stream, buffer.capacity(), step, size, estimated);
    if (capacity == 0 || !buffer.Resize(capacity)) {
      failed = true;
      break;
    }
    step *= 2;
    stream->next_out = buffer.data() + produced;
    stream->avail_out = uInt(capacity - produced);
  }
  const int64_t consumed = int64_t(stream->total_in);
  const uint64_t total_out = stream->total_out;
  CloseInflateStream(stream);
  if (failed || status == Z_MEM_ERROR) return -1;
  *out = buffer.Release();
  *out_size = uint32_t(total_out);
  return consumed;
}
