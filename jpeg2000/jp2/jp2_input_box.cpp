// Opening, closing, reading and seeking boxes; the header parse is in
// jp2_box_header.cpp.
#include "jpeg2000/jp2/jp2_input_box.h"

#include <algorithm>
#include <iterator>

#include "jpeg2000/codestream/messages.h"
#include "platform/core/byte_order.h"

namespace {

const char kOpenWithoutClose[] =
    "Attempting to call `jp2_input_box::open' without first closing the box.";

// Holds the family source's lock while a box touches the underlying source.
class family_lock {
 public:
  explicit family_lock(jp2_family_src& family) : family_(&family) { family_->lock(); }
  ~family_lock() { release(); }
  void release() {
    if (family_) family_->unlock();
    // Keeps the destructor from unlocking a second time after an early release.
    family_ = nullptr;
  }

 private:
  jp2_family_src* family_;
};

int clamp_to_int(int64_t value) { return int(std::min<int64_t>(value, kJ2kUnbounded)); }

}  // namespace

void jp2_input_box::set_capabilities() {
  capabilities_ = kJ2kSourceSequential | (family_->seekable_ ? kJ2kSourceSeekable : 0);
}

// Forgets the header but keeps family, parent and locator, so that `open_next` can still go on
// from there. `close`, by contrast, keeps the header length and the length in the parent, which
// stepping past the box needs.
void jp2_input_box::reset_closed() {
  box_type_ = 0;
  box_length_ = 0;
  header_length_ = 0;
  length_in_parent_ = 0;
  rubber_length_ = false;
  is_open_ = false;
  capabilities_ = 0;
  partial_word_count_ = 0;
}

void jp2_input_box::fail(const char* text) {
  // Comes first because the report does not return; a box left open would refuse the next attempt
  // to open it.
  reset_closed();
  report_jp2_error(text);
}

bool jp2_input_box::open(jp2_family_src* family, jp2_locator locator) {
  if (is_open_) report_jp2_error(kOpenWithoutClose);
  is_locked_ = false;
  parent_ = nullptr;
  family_ = family;
  locator_ = locator;
  if (!parse_header()) return false;
  if (box_type_ == 0) {
    fail(
        "Unable to open the box identified by the `jp2_locator' object supplied to "
        "`jp2_input_box::open'.  The server is deliberately preventing access to the the box "
        "or any stream equivalent.");
  }
  set_capabilities();
  return true;
}

bool jp2_input_box::open_sub_box(jp2_input_box& parent) {
  if (is_open_) report_jp2_error(kOpenWithoutClose);
  if (parent.is_locked_ || !parent.is_open_) {
    report_jp2_error(
        "Attempting to open a sub-box of a box which is not itself open, or which has already "
        "been locked by another open sub-box which has not yet been closed.");
  }
  // The parent is held by pointer, so it must outlive this box's use, including later calls of
  // `open_next`.
  parent_ = &parent;
  family_ = parent.family_;
  is_locked_ = false;
  return open_within_parent();
}

bool jp2_input_box::open_within_parent() {
  for (;;) {
    int64_t offset = -1;
    if (parent_->can_dereference_) {
      // A parent at 100 with an 8-byte header and 12 bytes of its body consumed puts the sub-box
      // at 120. Without a known file position the offset stays -1, which the sub-box in turn takes
      // as not dereferenceable.
      offset = int64_t(parent_->locator_.file_offset) + parent_->header_length_ +
               (parent_->read_position_ - parent_->contents_start_);
      if (offset > kJ2kUnbounded) offset = -1;
    }
    locator_ = jp2_locator(int(offset), -1, 0);
    if (!parse_header()) return false;
    if (box_type_ != 0) break;
    // A rubber-length box closes its parent with it: nothing follows.
    const bool ran_to_end = length_in_parent_ == 0;
    // Closing moves the parent past the skipped box, so the next round parses the header after it.
    close();
    if (ran_to_end) return false;
  }
  set_capabilities();
  // Set only once the opening has succeeded; after a failed one the parent can still be read.
  parent_->is_locked_ = true;
  return true;
}

bool jp2_input_box::open_next() {
  if (!family_ || is_open_) {
    report_jp2_error(
        "You may not use `jp2_input_box::open_next' unless the object has been previously used "
        "to open and then close a box within the source.");
  }
  // Within a parent, its read position already stands behind the closed box; at the top level, the
  // step is worked out from the locator.
  if (parent_) return open_sub_box(*parent_);
  return open_at_locator();
}

bool jp2_input_box::open_at_locator() {
  for (;;) {
    // Step past the box last read here; after a header that could not be
    // read, try the same place again.
    if (header_length_ != 0) {
      if (length_in_parent_ == 0) return false;  // rubber length: it ran to the end
      if (locator_.file_offset >= 0) {
        // A box at 100 that takes up 40 bytes is followed by one at 140. `box_length_` would not
        // do, since for a placeholder it is the length of the original box.
        const int64_t next = int64_t(locator_.file_offset) + length_in_parent_;
        if (next > kJ2kUnbounded) return false;
        locator_.file_offset = int(next);
      }
    }
    if (!parse_header()) return false;
    if (box_type_ != 0) break;
    close();
  }
  set_capabilities();
  return true;
}

// Takes over an open box, reading position and partial word included, but without its parent. The
// parent is thereby free to open further sub-boxes while this box is still in use.
void jp2_input_box::transplant(jp2_input_box& donor) {
  if (is_open_ || !donor.is_open_) {
    report_jp2_error(
        "Attempting to invoke `jp2_input_box::transplant' on a box which is currently open, or "
        "using a donor which is not currently open.");
  }
  locator_ = donor.locator_;
  family_ = donor.family_;
  box_type_ = donor.box_type_;
  box_length_ = donor.box_length_;
  header_length_ = donor.header_length_;
  length_in_parent_ = donor.length_in_parent_;
  contents_start_ = donor.contents_start_;
  contents_limit_ = donor.contents_limit_;
  data_bin_id_ = donor.data_bin_id_;
  codestream_min_ = donor.codestream_min_;
  codestream_lim_ = donor.codestream_lim_;
  data_bin_class_ = donor.data_bin_class_;
  can_dereference_ = donor.can_dereference_;
  rubber_length_ = donor.rubber_length_;
  capabilities_ = donor.capabilities_;
  read_position_ = donor.read_position_;
  std::copy(std::begin(donor.partial_word_), std::end(donor.partial_word_), partial_word_);
  partial_word_count_ = donor.partial_word_count_;
  is_open_ = true;
  is_locked_ = false;
  parent_ = nullptr;
  // Has to follow the copying, because it clears the donor's state. It also unlocks the donor's
  // parent and moves it past the box.
  donor.close();
}

// Answers false when a body of known length was not read to its end; closing a closed box answers
// true.
bool jp2_input_box::close() {
  if (!is_open_) return true;
  bool consumed = true;
  if (!rubber_length_ && read_position_ < contents_limit_) {
    read_position_ = contents_limit_;
    consumed = false;
  }
  is_open_ = false;
  box_type_ = 0;
  capabilities_ = 0;
  partial_word_count_ = 0;
  if (!parent_) return consumed;

  parent_->is_locked_ = false;
  // `rubber_length_` cannot be asked here, because `read` clears it once the data runs out; the
  // length in the parent stays 0.
  const bool ran_to_end = length_in_parent_ == 0;
  if (ran_to_end) {
    // Nothing can follow a rubber-length box, so the parent takes over its position and closes
    // too. The answer is then the parent's, and the closing may pass on further up.
    parent_->read_position_ = read_position_;
    return parent_->close();
  }
  // A sub-box that claimed more than its parent still ends with it.
  parent_->read_position_ = int(std::min<int64_t>(
      int64_t(parent_->read_position_) + length_in_parent_, parent_->contents_limit_));
  return consumed;
}

int jp2_input_box::read(uint8_t* buffer, int count) {
  if (!family_ || !is_open_ || is_locked_) {
    report_jp2_error(
        "Illegal attempt to read from a JP2 box which is either not open or else has an open "
        "sub-box.");
  }
  // Reads stop at the end of the body, so a caller asking for more gets fewer bytes, and 0 once
  // the end is reached.
  count = int(std::min<int64_t>(count, int64_t(contents_limit_) - read_position_));
  if (count < 1 || read_position_ < 0 || !family_->source_) return 0;

  jp2_family_src& family = *family_;
  family_lock lock(family);
  if (!family.seekable_) {
    // Skipped bytes go to scratch of their own: the partial word must survive.
    uint8_t scratch[4096];
    while (family.last_read_position_ < read_position_) {
      const int gap = std::min<int>(read_position_ - family.last_read_position_, sizeof scratch);
      const int skipped = family.source_->read(scratch, gap);
      family.last_read_position_ += gap;
      if (skipped < gap) family.last_read_position_ = read_position_;  // nothing left to skip
    }
    // The shared position is already past the wanted one: another box has consumed these bytes,
    // and the source cannot go back.
    if (family.last_read_position_ != read_position_) {
      lock.release();
      report_jp2_error(
          "Non-seekable JP2 sources must be read sequentially.  You are attempting to read from "
          "multiple boxes simultaneously.");
    }
  } else if (family.last_read_position_ != read_position_) {
    // A source that refuses the position delivers nothing from elsewhere.
    if (!family.source_->seek(read_position_)) return 0;
    family.last_read_position_ = read_position_;
  }
  // The clamp keeps the positions within the request even if a source answers a negative count or
  // more than was asked for.
  const int delivered = std::clamp(family.source_->read(buffer, count), 0, count);
  read_position_ += delivered;
  family.last_read_position_ = read_position_;
  lock.release();

  // From here on the box has a known end, and `remaining_bytes` no longer answers -1.
  if (delivered < count && rubber_length_) {
    // The box ends where the data ended.
    rubber_length_ = false;
    contents_limit_ = read_position_;
  }
  return delivered;
}

bool jp2_input_box::seek(int offset) {
  if (!is_open_ || is_locked_) {
    report_jp2_error(
        "Attempting to seek inside a JP2 box which is not open, or is sharing its read pointer "
        "with an open sub-box.");
  }
  if (!family_->seekable_) return false;
  // Offsets count from the start of the body and are clamped to it: in a body from 108 to 120,
  // offset 50 leads to 120. The source itself moves only at the next read.
  read_position_ =
      int(std::clamp<int64_t>(int64_t(contents_start_) + offset, contents_start_, contents_limit_));
  partial_word_count_ = 0;
  return true;
}

bool jp2_input_box::read_big_endian_u32(uint32_t& value) {
  // Bytes of an incomplete word are kept for the next call: after 3 of 4 have arrived, it asks for
  // just the one missing. `value` is untouched until the word is complete.
  partial_word_count_ += read(partial_word_ + partial_word_count_, 4 - partial_word_count_);
  if (partial_word_count_ < 4) return false;
  value = LoadBigEndian32(partial_word_);
  partial_word_count_ = 0;
  return true;
}

bool jp2_input_box::read_big_endian_u16(uint16_t& value) {
  // A 2-byte read leaves at most one byte pending, so two or more must come from an unfinished
  // 4-byte read.
  if (partial_word_count_ > 1) {
    report_jp2_error(
        "Attempting to read a 2-byte word from a JP2 box, after first reading a partial 4-byte "
        "word!");
  }
  partial_word_count_ += read(partial_word_ + partial_word_count_, 2 - partial_word_count_);
  if (partial_word_count_ < 2) return false;
  value = LoadBigEndian16(partial_word_);
  partial_word_count_ = 0;
  return true;
}

int jp2_input_box::box_byte_count() const {
  if (!is_open_) return 0;
  // A rubber-length box counts only as far as it has been read. Otherwise a body from 108 to 120
  // with an 8-byte header gives 20.
  const int body_end = rubber_length_ ? read_position_ : contents_limit_;
  return clamp_to_int(int64_t(header_length_) + body_end - contents_start_);
}

int jp2_input_box::remaining_bytes() const {
  if (rubber_length_) return -1;
  // Bytes waiting in the partial word count as remaining, since no caller has received them: 9
  // unread and 3 waiting give 12.
  return contents_limit_ - read_position_ + partial_word_count_;
}
