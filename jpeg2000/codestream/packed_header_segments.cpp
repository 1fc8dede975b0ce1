/*
 * Deals out packed packet headers from the front of an ordered segment list, one tile-part at a
 * time. For PPM each share begins with a four-byte Nppm count, which must be read before the bytes
 * it counts; for PPT the share is whatever is left. Read positions live in the records, so each
 * call resumes where the last one stopped, and spent records are dropped.
 */
#include "jpeg2000/codestream/packed_header_segments.h"

#include <algorithm>

#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/packed_header_input.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "platform/core/byte_order.h"

namespace {

constexpr char kInsufficientData[] = "Insufficient packet header data in PPM marker segments!";

}  // namespace

void packed_header_segments::add(const marker_reader& reader) {
  // length() leaves out the two length bytes, so a body of 1 byte is a segment length of 3.
  if (reader.length() < 1)
    report_core_error("PPM/PPT marker segments must be at least 3 bytes long!");
  segments_.insert_copy(reader,
                        "Found multiple PPM/PPT marker segments with identical Zppt/Zppm "
                        "indices within the same header scope (main or tile-part header)!");
  is_ppm_ = (reader.code() == kMarkerPPM);
}

void packed_header_segments::drop_spent_records() {
  while (segments_.first() && segments_.first()->unread() <= 0) segments_.drop_first();
}

uint32_t packed_header_segments::tpart_amount(bool may_straddle) {
  // PPT carries no count; an unbounded amount makes move_bytes drain the list.
  if (!is_ppm_) return kJ2kUnbounded;
  drop_spent_records();
  if (!segments_.first()) report_core_error(kInsufficientData);
  uint32_t amount = 0;
  if (!may_straddle) {
    segment_record* record = segments_.first();
    if (record->unread() < 4) {
      report_core_error(
          "Encountered malformed PPM marker: 4-byte Nppm values may not straddle multiple PPM "
          "marker segments.  Problem is most likely due to a previously incorrect Nppm value.");
    }
    amount = LoadBigEndian32(record->marker.body() + record->read_position);
    record->read_position += 4;
    return amount;
  }
  // Spent records are dropped before each byte, so the count may cross segments: 00 00 ending one
  // record and 01 2C opening the next give 300.
  for (int n = 0; n < 4; ++n) {
    drop_spent_records();
    segment_record* record = segments_.first();
    if (!record) report_core_error(kInsufficientData);
    amount = (amount << 8) | record->marker.body()[record->read_position++];
  }
  return amount;
}

uint32_t packed_header_segments::move_bytes(uint32_t amount, packed_header_input* dest) {
  while (segments_.first() && amount > 0) {
    segment_record* record = segments_.first();
    // The chunk stops at the record's end. An amount of 300 over records with 120 and 200 unread
    // bytes takes 120, then 180, and leaves 20 for the next tile-part.
    const int chunk = int(std::min<uint32_t>(amount, uint32_t(std::max(record->unread(), 0))));
    if (dest) dest->append(record->marker.body() + record->read_position, chunk);
    record->read_position += chunk;
    amount -= uint32_t(chunk);
    if (record->unread() <= 0) segments_.drop_first();
  }
  return amount;
}

void packed_header_segments::take_tpart(packed_header_input* dest, bool may_straddle) {
  const uint32_t left = move_bytes(tpart_amount(may_straddle), dest);
  // Only PPM promises an exact amount; after an unbounded PPT request a remainder is normal.
  if (is_ppm_ && left > 0) {
    report_core_error(
        "Insufficient packet header data in PPM marker segments, or else Nppm values must be "
        "incorrect!");
  }
}

void packed_header_segments::transfer_tpart(packed_header_input* dest) { take_tpart(dest, false); }

// Unlike a transfer, the four Nppm bytes may straddle records here.
void packed_header_segments::skip_tpart() { take_tpart(nullptr, true); }
