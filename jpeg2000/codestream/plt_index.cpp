/*
 * Packet lengths are decoded from 7-bit groups, summed over a precinct's layers and written back
 * in the same coding to a chain of buffers from the server. add_segment fills the chain while
 * tile-part headers are read, start_tpart checks the sum against the body, and next_address takes
 * out one length per precinct. Writer and reader share the chain as a queue, so lengths leave in
 * the order they came. Clearing the server pointer in give_up is what turns later calls away.
 */
#include "jpeg2000/codestream/plt_index.h"

#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/poc_params.h"

namespace {

// Five 7-bit groups hold any 32-bit length.
constexpr int kMostLengthGroups = 5;

}  // namespace

// Leaves next_precinct_ alone, because the caller may still ask resume_address where to read on. A
// second call finds nothing to release.
void plt_index::give_up() {
  if (reading_) server_->release_chain(reading_);
  reading_ = nullptr;
  writing_ = nullptr;
  server_ = nullptr;
  lengths_available_ = 0;
  bytes_described_ = 0;
}

bool plt_index::sequence_usable(j2k_params* cod, j2k_params* poc) {
  int layers = 0;
  if (!cod->get(Clayers, 0, 0, layers) || layers != layers_) return false;
  // With one layer a precinct has a single packet, so no progression order can split it.
  if (layers == 1) return true;
  int order = 0, poc_order = 0;
  // Orders 0 and 1 put layers outside the precinct loop, which scatters a precinct's packets.
  if (!cod->get(Corder, 0, 0, order) || order == 0 || order == 1) return false;
  return !(poc && poc->get(Porder, 0, 0, poc_order));
}

void plt_index::add_segment(const marker_reader& reader, j2k_params* cod, j2k_params* poc) {
  if (!in_use()) return;
  const uint8_t* body = reader.body();
  const int length = reader.length();
  // Segments out of order, or a tile-part whose packets the segments so far
  // did not all describe.
  if (length < 1 || body[0] != expected_zplt_ || bytes_left_ > 0) return give_up();
  ++expected_zplt_;
  if (layers_ == 0 && !cod->get(Clayers, 0, 0, layers_)) return give_up();
  if (layers_ < 1) return give_up();
  if (!sequence_usable(cod, poc)) return give_up();
  if (!writing_) {
    reading_ = writing_ = server_->get();
    read_offset_ = write_offset_ = 0;
  }
  for (int position = 1; position < length;) {
    uint64_t packet = 0;
    int groups = 0;
    uint8_t byte = 0;
    do {
      if (position >= length) {
        report_core_error(
            "Malformed PLT marker segment encountered in tile-part header.  Segment terminates "
            "part of the way through a multi-byte packet length!");
      }
      byte = body[position++];
      packet = (packet << 7) | (byte & 0x7F);
      if (++groups > kMostLengthGroups) return give_up();
    } while (byte & 0x80);
    if (packet > uint64_t(kJ2kUnbounded)) return give_up();
    // The countdown outlives the segment, so a precinct's packets may be spread over several
    // segments. With two layers, lengths 10 and 20 are stored as one entry of 30.
    if (packets_left_ == 0) {
      precinct_sum_ = 0;
      packets_left_ = layers_;
    }
    precinct_sum_ += packet;
    if (--packets_left_ == 0) {
      if (precinct_sum_ > uint64_t(kJ2kUnbounded)) return give_up();
      append_length(precinct_sum_);
      ++lengths_available_;
      bytes_described_ += int64_t(precinct_sum_);
    }
  }
}

void plt_index::start_tpart(int body_address, int body_length, j2k_params* cod, j2k_params* poc,
                            bool packed_headers, bool to_end) {
  expected_zplt_ = 0;
  if (!in_use() || (body_length == 0 && !to_end)) return;
  // No precinct has been handed out and no length is waiting, so there is nothing to place the
  // first one by.
  if (lengths_available_ == 0 && !started_) return give_up();
  // Lengths that do not add up to the body (damaged, or a precinct split
  // by the tile-part's end) cannot place its precincts.
  const bool described = to_end || (packets_left_ == 0 && bytes_described_ == body_length);
  if (packed_headers || !described || !sequence_usable(cod, poc)) give_up();
  next_precinct_ = body_address;
  bytes_left_ = body_length;
  to_end_ = to_end;
}

int plt_index::next_address() {
  if (!in_use()) return 0;
  // A bounded tile-part's lengths add up to its body (start_tpart), so its
  // precincts end where its lengths do.
  if (lengths_available_ == 0 || (bytes_left_ <= 0 && !to_end_)) return -1;
  // With a body at 1000 and lengths 40 and 25, successive calls answer 1000, 1040 and then -1.
  const uint64_t length = take_length();
  --lengths_available_;
  bytes_described_ -= int64_t(length);
  if (!to_end_) bytes_left_ -= int64_t(length);
  // Such an address is not handed out as an int; next_precinct_ still holds it for resume_address.
  if (next_precinct_ > kJ2kUnbounded) {
    give_up();
    return 0;
  }
  started_ = true;
  const int address = int(next_precinct_);
  next_precinct_ += int64_t(length);
  return address;
}

void plt_index::write_byte(uint8_t byte) {
  if (write_offset_ == kJ2kBufferBytes) {
    writing_ = writing_->next = server_->get();
    write_offset_ = 0;
  }
  writing_->bytes[write_offset_++] = byte;
}

uint8_t plt_index::read_byte() {
  // A used-up buffer is released only when another byte is wanted, since the writer may still
  // stand in it and have to set its next pointer.
  if (read_offset_ == kJ2kBufferBytes) {
    j2k_buffer* next = reading_->next;
    server_->release(reading_);
    reading_ = next;
    read_offset_ = 0;
  }
  return reading_->bytes[read_offset_++];
}

// Writes the highest non-zero group first, with the top bit set on all but the last byte: 300
// becomes 0x82 0x2C.
void plt_index::append_length(uint64_t length) {
  int shift = 0;
  while (shift + 7 < 64 && (length >> (shift + 7)) != 0) shift += 7;
  for (; shift > 0; shift -= 7) write_byte(uint8_t(0x80 | ((length >> shift) & 0x7F)));
  write_byte(uint8_t(length & 0x7F));
}

uint64_t plt_index::take_length() {
  uint64_t length = 0;
  uint8_t byte = 0;
  do {
    byte = read_byte();
    length = (length << 7) | (byte & 0x7F);
  } while (byte & 0x80);
  return length;
}
