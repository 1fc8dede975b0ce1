/*
 * Hands out line memory in two phases from a single buffer per tile. Reservations are first
 * summed, finish_reservations then makes the buffer large enough, and the creates carve it up
 * front to back. Restart returns to the first phase, after which storage handed out earlier will
 * be reused.
 */
#include "jpeg2000/coding/sample_allocator.h"

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"

namespace {

constexpr uint64_t align_up(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

// Sample counts beyond this cannot come from a tile the decoder accepts;
// keeping them below it keeps every product below in 64 bits.
constexpr int64_t kMostSamples = int64_t(1) << 40;

uint64_t checked_count(int64_t count) {
  if (count < 0 || count > kMostSamples) report_heap_exhausted();
  return uint64_t(count);
}

}  // namespace

sample_allocator::~sample_allocator() {
  if (buffer_) j2k_release_scratch(buffer_);
}

uint64_t sample_allocator::reserve(bool sixteen_bit, int64_t before, int64_t after, int64_t count) {
  const uint64_t unit = sixteen_bit ? 2 : 4;
  const uint64_t per_item =
      align_up(checked_count(before) * unit, 8) + align_up(checked_count(after) * unit, 8);
  uint64_t bytes = 0;
  // Comparing with the room left, rather than adding first, keeps the sum from wrapping.
  if (__builtin_mul_overflow(per_item, checked_count(count), &bytes) ||
      bytes > kJ2kMaxBlockBytes - reserved_) {
    report_heap_exhausted();
  }
  reserved_ += bytes;
  return bytes;
}

void sample_allocator::finish_reservations() {
  // The old contents are not copied, so no line created from the previous buffer may still be in
  // use.
  if (reserved_ > size_) {
    uint8_t* fresh = static_cast<uint8_t*>(j2k_allocate(reserved_, 1, j2k_heap_entry::ex));
    if (buffer_) j2k_release_scratch(buffer_);
    buffer_ = fresh;
    size_ = reserved_;
  }
  pre_creation_ = false;
}

uint8_t* sample_allocator::take(uint64_t offset, uint64_t bytes) {
  // `bytes` is tested against `size_` first so that the subtraction after it cannot wrap.
  if (pre_creation_ || bytes > size_ || used_ > size_ - bytes) {
    report_core_error("Line memory asked of a tile beyond what its engines reserved.");
  }
  uint8_t* start = buffer_ + used_ + offset;
  used_ += bytes;
  return start;
}

// Rounding to 4 samples equals the 8-byte rounding of reserve, so both phases agree. For 2 before
// and 18 after: 4 + 20 samples, 48 bytes, and the returned pointer lies 8 bytes in, which makes
// index -2 valid.
int16_t* sample_allocator::create_16(int64_t before, int64_t after) {
  const uint64_t lead = align_up(checked_count(before), 4);
  const uint64_t bytes = 2 * (align_up(checked_count(after), 4) + lead);
  return reinterpret_cast<int16_t*>(take(2 * lead, bytes));
}

int32_t* sample_allocator::create_32(int64_t before, int64_t after) {
  const uint64_t lead = align_up(checked_count(before), 2);
  const uint64_t bytes = 4 * (align_up(checked_count(after), 2) + lead);
  return reinterpret_cast<int32_t*>(take(4 * lead, bytes));
}

void sample_allocator::restart() {
  reserved_ = used_ = 0;
  pre_creation_ = true;
}

void sample_line::pre_create(sample_allocator* allocator, int width, bool integers,
                             bool sixteen_bit) {
  width_ = width < 0 ? 0 : width;
  integers_ = integers;
  sixteen_bit_ = sixteen_bit;
  allocator_ = allocator;
  allocator->reserve(sixteen_bit, 2, int64_t(width_) + 8, 1);
  reserved_ = true;
  created_ = false;
  samples_ = nullptr;
}

void sample_line::create() {
  // Makes repeated calls harmless: the storage is taken once per reservation.
  if (!reserved_) return;
  reserved_ = false;
  // These extents must match those reserved in pre_create, or the tile's sums no longer add up.
  samples_ = sixteen_bit_ ? static_cast<void*>(allocator_->create_16(2, int64_t(width_) + 8))
                          : static_cast<void*>(allocator_->create_32(2, int64_t(width_) + 8));
  created_ = true;
}
