/*
 * Walks the top-level boxes of a JP2 file up to the first contiguous code-stream box and leaves
 * that box open for reading. read_header drives the private readers, and each of them raises its
 * progress flag only once its box has been dealt with, so a call that ran out of boxes can be
 * repeated and goes on from there. The j2_header made after the signature belongs to this object,
 * and the getters build their results from the addresses of its members.
 */
#include "jpeg2000/jp2/jp2_source.h"

#include <algorithm>

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2_header.h"
#include "jpeg2000/jp2/jp2_box_codes.h"

namespace {

constexpr uint32_t kSignatureWord = 0x0D0A870A;

}  // namespace

jp2_source::~jp2_source() { delete header_; }

void jp2_source::forget_header() {
  delete header_;
  header_ = nullptr;
  signature_accepted_ = file_type_read_ = header_box_read_ = false;
  codestream_found_ = header_complete_ = false;
  header_bytes_ = 0;
}

bool jp2_source::open(jp2_family_src* family, jp2_locator locator) {
  // The pointer alone can't tell a source that was closed and opened again, so the open count is
  // compared too. With both unchanged, the progress of read_header survives the call.
  if (family != family_seen_ || (family && family->open_count() != family_open_count_)) {
    forget_header();
    family_seen_ = family;
    family_open_count_ = family ? family->open_count() : 0;
  }
  return jp2_input_box::open(family, locator);
}

void jp2_source::add_header_bytes(int bytes) {
  // Summed in 64 bits, so two large int counts can't overflow before the cap applies.
  header_bytes_ = int(std::min<int64_t>(int64_t(header_bytes_) + bytes, kJ2kUnbounded));
}

bool jp2_source::read_header() {
  if (header_complete_) return true;
  if (!signature_accepted_) accept_signature();
  while (!codestream_found_) {
    // A box still open from open() or an earlier call is examined first; only then is the next one
    // fetched.
    if (!is_open() && !open_next()) return false;
    const uint32_t type = get_box_type();
    if (type == jp2_file_type_4cc && !file_type_read_) {
      read_file_type();
    } else if (type == jp2_header_4cc && !header_box_read_) {
      read_header_box();
    } else if (type == jp2_codestream_4cc) {
      if (!file_type_read_ || !header_box_read_) {
        report_jp2_error(
            "A contiguous codestream box has been encountered within the JP2 source without "
            "first finding both the file-type box and the image header box.");
      }
      codestream_found_ = true;
    } else {
      // Other boxes, and a repeated file type or header box, end up here. The result of close is
      // ignored because their bodies are meant to stay unread.
      close();
    }
  }
  header_complete_ = true;
  return true;
}

void jp2_source::accept_signature() {
  if (!is_open()) {
    report_jp2_error(
        "Unable to open JP2 file.  Perhaps the file contains no box headers, or perhaps you "
        "forgot to call or check the return value from `jp2_source::open' before invoking "
        "`jp2_source::read_header'.");
  }
  if (get_box_type() != jp2_signature_4cc) {
    report_jp2_error("Source supplied to `jp2_source::open' does not contain a valid JP2 header.");
  }
  uint32_t word = 0;
  const bool rubber = remaining_bytes() < 0;
  const bool read = read_big_endian_u32(word);
  // Taken before close, since a closed box counts 0 bytes.
  const int bytes = box_byte_count();
  // close answers false when body bytes are left, so the body must be exactly the four bytes of
  // the word.
  if (rubber || !read || word != kSignatureWord || !close()) {
    report_jp2_error("JP2 source does not commence with a valid signature box.");
  }
  add_header_bytes(bytes);
  signature_accepted_ = true;
  header_ = j2k_check_made(new j2_header);
}

void jp2_source::read_file_type() {
  // Brand, minor version and the compatibility list; none is checked.
  uint32_t word = 0;
  // Reading on to the end is what lets the close below succeed.
  while (read_big_endian_u32(word)) {
  }
  add_header_bytes(box_byte_count());
  if (!close()) report_jp2_error("JP2 source contains a malformed file type box.");
  file_type_read_ = true;
}

void jp2_source::read_header_box() {
  // Counted first because the box itself is handed to the header reader, and the count is 0 once
  // it is closed.
  const int bytes = box_byte_count();
  header_->read(*this);
  add_header_bytes(bytes);
  header_box_read_ = true;
}

jp2_dimensions jp2_source::get_dimensions() const {
  return header_box_read_ ? jp2_dimensions(&header_->dimensions) : jp2_dimensions();
}

jp2_colour jp2_source::get_colour() const {
  return header_box_read_ ? jp2_colour(&header_->colour) : jp2_colour();
}

jp2_palette jp2_source::get_palette() const {
  return header_box_read_ ? jp2_palette(&header_->palette) : jp2_palette();
}

jp2_channels jp2_source::get_channels() const {
  return header_box_read_ ? jp2_channels(&header_->channels) : jp2_channels();
}
