// Box header parsing: ordinary, extended-length, rubber-length and
// placeholder boxes.
#include <algorithm>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_codes.h"
#include "jpeg2000/jp2/jp2_input_box.h"
#include "platform/core/byte_order.h"

namespace {

const char kIllegalLength[] = "Illegal box length field encountered in JP2 file.";

// A length the box reader can hold: 0 (rubber), or at least the header and
// within the signed 32-bit offsets of a source.
bool legal_box_length(int64_t length, int header_length) {
  return length == 0 || (length >= header_length && length <= kJ2kUnbounded);
}

// A rubber length of 0 minus its header comes in negative and means no bound.
int body_limit(int64_t body_length) {
  return body_length < 0 ? kJ2kUnbounded
                         : int(std::min<int64_t>(body_length, kJ2kUnbounded));
}

}  // namespace

bool jp2_input_box::read_header_bytes(uint8_t* bytes, int count) {
  if (read(bytes, count) == count) return true;
  // Running out of data is not an error here: the box ends up closed, with a header length of 0
  // that lets `open_at_locator` try the same place again.
  reset_closed();
  return false;
}

bool jp2_input_box::read_length(int64_t& length, int& header_length) {
  header_length = 8;
  // A 32-bit length of 1 announces a 64-bit length after the type, which makes the header 16
  // bytes. With 40 in that field, the body has 24 bytes.
  if (length != 1) return true;
  header_length = 16;
  uint8_t bytes[8];
  if (!read_header_bytes(bytes, 8)) return false;
  const uint64_t value = LoadBigEndian64(bytes);
  // Anything beyond the 32-bit offsets is as illegal as a short length.
  length = value > uint64_t(kJ2kUnbounded) ? -1 : int64_t(value);
  return true;
}

bool jp2_input_box::parse_header() {
  reset_closed();
  data_bin_id_ = codestream_min_ = codestream_lim_ = data_bin_class_ = codestream_id_ = -1;
  can_dereference_ = locator_.file_offset >= 0;
  // A sub-box starts where its parent stands and ends no later than it.
  read_position_ = parent_ ? parent_->read_position_ : locator_.file_offset;
  contents_start_ = read_position_;
  contents_limit_ = parent_ ? parent_->contents_limit_ : kJ2kUnbounded;
  // `read` refuses a closed box, so the box counts as open while its own header is read, with the
  // parent's limit as a provisional one.
  is_open_ = true;

  uint8_t header[8];
  if (!read_header_bytes(header, 8)) return false;
  int64_t length = LoadBigEndian32(header);
  box_type_ = LoadBigEndian32(header + 4);
  const bool placeholder = box_type_ == jp2_placeholder_4cc;
  // 28 is the 8-byte header plus the 20 bytes of fields that `parse_placeholder` reads first. The
  // test also turns away 0 and 1, the rubber and extended forms.
  if (placeholder && length < 28) {
    fail(
        "Illegal placeholder box encountered.  Placeholders must not use the extended length "
        "field and must have a length of at least 28 bytes!");
  }
  if (!read_length(length, header_length_)) return false;
  if (!legal_box_length(length, header_length_)) fail(kIllegalLength);
  rubber_length_ = length == 0;
  box_length_ = length;
  // Keeps the space taken up in the parent or file. For a placeholder, the box and header lengths
  // are soon overwritten with those of the original box, but stepping to the next box needs this
  // one.
  length_in_parent_ = int(length);
  if (placeholder) return parse_placeholder();

  contents_start_ = read_position_;
  if (!rubber_length_) {
    // A box at 100 with length 20 and an 8-byte header has its body from 108 to 120. A box that
    // claims more than its parent holds is cut to the parent's limit; the sum is taken in 64 bits
    // because it can pass the int range.
    contents_limit_ =
        int(std::min<int64_t>(contents_limit_, int64_t(contents_start_) + length - header_length_));
  }
  return true;
}

bool jp2_input_box::parse_placeholder() {
  // Flags, original box identifier, then the original box's length and type.
  uint8_t fields[20];
  if (!read_header_bytes(fields, 20)) return false;
  const uint32_t flags = fields[3];
  const int original_id = int(LoadBigEndian32(fields + 8));
  int64_t length = LoadBigEndian32(fields + 12);
  box_type_ = LoadBigEndian32(fields + 16);
  if (!read_length(length, header_length_)) return false;
  if (!legal_box_length(length, header_length_)) fail(kIllegalLength);
  box_length_ = length;
  if (flags & 6) return read_stream_equivalent(flags);

  // The original box, addressed in its data-bin from the start.
  data_bin_id_ = original_id;
  read_position_ = contents_start_ = 0;
  if (flags & 1) {
    contents_limit_ = body_limit(length - header_length_);
  } else {
    // Type 0 marks a box whose contents are not available: `open` raises an error for it, while
    // the other ways of opening skip it.
    box_type_ = 0;
    contents_limit_ = 0;
  }
  return true;
}

bool jp2_input_box::read_stream_equivalent(uint32_t flags) {
  can_dereference_ = false;
  uint8_t fields[16];
  if (!read_header_bytes(fields, 16)) return false;
  const int equivalent_id = int(LoadBigEndian32(fields + 4));
  int64_t length = LoadBigEndian32(fields + 8);
  box_type_ = LoadBigEndian32(fields + 12);
  // Kept apart from the member, which goes on holding the original box's header length.
  int equivalent_header_length = 8;
  if (!read_length(length, equivalent_header_length)) return false;
  const int64_t body_length = length - equivalent_header_length;
  if (!(flags & 2)) {
    box_type_ = 0;
  } else if (length != 0 && body_length < 0) {
    fail(
        "Illegal box length field encountered in stream equivalent box header embedded within a "
        "JP2 placeholder box.");
  }
  // Without bit 4 the equivalent is an ordinary box in a data-bin; with it, the type set above is
  // replaced by the code-stream type.
  if (!(flags & 4)) {
    data_bin_id_ = equivalent_id;
    read_position_ = contents_start_ = 0;
    contents_limit_ = body_limit(body_length);
    return true;
  }

  // A contiguous code-stream box standing for one or more code-streams.
  uint8_t identifier[8];
  if (!read_header_bytes(identifier, 8)) return false;
  codestream_min_ = int(LoadBigEndian32(identifier + 4));
  int64_t codestream_count = 1;
  if (flags & 8) {
    uint8_t count[4];
    if (!read_header_bytes(count, 4)) return false;
    codestream_count = LoadBigEndian32(count);
  }
  // The limit is exclusive: a first code-stream of 5 and a count of 3 give 8. The count stays 1
  // unless bit 8 supplies one.
  codestream_lim_ =
      int(std::min<int64_t>(int64_t(codestream_min_) + codestream_count, kJ2kUnbounded));
  box_type_ = jp2_codestream_4cc;
  data_bin_class_ = 3;
  read_position_ = contents_start_ = 0;
  contents_limit_ = kJ2kUnbounded;
  return true;
}
