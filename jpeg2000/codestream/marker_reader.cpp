/*
 * Scans the input for the next marker code, then loads its segment body into a buffer that is
 * reused from one read to the next. read() settles the code first and leaves the body to
 * read_body; failures after the scan starts go through fail(), which clears code and length so
 * that no stale segment shows. Pointers from body() hold only until the next read or copy, since
 * either may replace the buffer.
 */
#include "jpeg2000/codestream/marker_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "jpeg2000/codestream/codestream_input.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/messages.h"

namespace {

struct marker_name {
  uint16_t code;
  const char* name;
};

constexpr marker_name kMarkerNames[] = {
    {kMarkerSOC, "SOC"}, {kMarkerSOT, "SOT"}, {kMarkerSOD, "SOD"}, {kMarkerSOP, "SOP"},
    {kMarkerEPH, "EPH"}, {kMarkerEOC, "EOC"}, {kMarkerSIZ, "SIZ"}, {kMarkerCOD, "COD"},
    {kMarkerCOC, "COC"}, {kMarkerQCD, "QCD"}, {kMarkerQCC, "QCC"}, {kMarkerRGN, "RGN"},
    {kMarkerPOC, "POC"}, {kMarkerCRG, "CRG"}, {kMarkerCOM, "COM"}, {kMarkerTLM, "TLM"},
    {kMarkerPLM, "PLM"}, {kMarkerPLT, "PLT"}, {kMarkerPPM, "PPM"}, {kMarkerPPT, "PPT"},
};

// The codes whose segments the reader knows; others are read with a warning.
bool is_known_segment(uint16_t code) {
  static constexpr uint16_t kKnown[] = {
      kMarkerSOT, kMarkerSOP, kMarkerSIZ, kMarkerCOD, kMarkerCOC, kMarkerQCD,
      kMarkerQCC, kMarkerRGN, kMarkerPOC, kMarkerCRG, kMarkerCOM, kMarkerTLM,
      kMarkerPLM, kMarkerPLT, kMarkerPPM, kMarkerPPT,
  };
  return std::find(std::begin(kKnown), std::end(kKnown), code) != std::end(kKnown);
}

}  // namespace

void write_marker_name(uint16_t code, message_sink& message) {
  for (const marker_name& known : kMarkerNames) {
    if (known.code != code) continue;
    message.put_text("<");
    message.put_text(known.name);
    message.put_text(">");
    return;
  }
  message.put_text("0x");
  // The sink's number mode belongs to the caller, so it is put back after the code is written.
  const bool was_hex = message.hex_mode();
  message.set_hex_mode(true);
  message.put_integer(code);
  message.set_hex_mode(was_hex);
}

marker_reader::~marker_reader() { MemFreeEx(body_, 0); }

bool marker_reader::fail() {
  code_ = 0;
  length_ = 0;
  return false;
}

bool marker_reader::read_length_field(int& length) {
  uint8_t high = 0, low = 0;
  if (!input_->get(high) || !input_->get(low)) return false;
  length = (high << 8) | low;
  return true;
}

bool marker_reader::read(bool from_sot_only, bool skip_to_marker) {
  if (input_->exclusion()) input_->disable_exclusion();
  int sot_or_sop_length = -1;
  for (;;) {
    uint8_t byte = 0;
    if (!input_->get(byte)) return fail();
    if (byte != 0xFF) {
      if (!skip_to_marker) {
        input_->putback(byte);
        return fail();
      }
      continue;
    }
    if (!input_->get(byte)) return fail();
    code_ = uint16_t(0xFF00 | byte);
    // With from_sot_only, codes below 0xFF90 count as ordinary data: 0xFF52 is passed over or
    // refused, 0xFF90 is accepted.
    bool is_marker = !from_sot_only || byte >= 0x90;
    if (code_ == kMarkerEOC) {
      uint8_t after = 0;
      if (input_->get(after)) input_->putback(after);
      input_->set_exhausted();
      met_eoc_ = true;
      return fail();
    }
    // Reserved codes are passed over even when skip_to_marker is false, and the warning is given
    // once per reader.
    if (code_ >= 0xFF30 && code_ <= 0xFF3F) {
      if (!reserved_code_warned_) {
        reserved_code_warned_ = true;
        report_core_warning(
            "Encountered one or more marker codes in the range 0xFF30 to 0xFF3F.  These are to "
            "be ignored.");
      }
      continue;
    }
    // SOP and SOT have fixed length fields, 4 and 10, which tell a real marker from chance bytes.
    // On a mismatch the two length bytes go back to the input, because a true marker may begin in
    // them.
    if (is_marker && (code_ == kMarkerSOP || code_ == kMarkerSOT)) {
      if (!read_length_field(sot_or_sop_length)) return fail();
      if (sot_or_sop_length == (code_ == kMarkerSOP ? 4 : 10)) break;
      input_->putback(uint16_t(sot_or_sop_length));
      report_core_warning(code_ == kMarkerSOP ? "Skipping over corrupt SOP marker code!"
                                              : "Skipping over corrupt SOT marker code!");
      is_marker = false;
    }
    if (is_marker) break;
    // A strict read gives the refused code back, so the caller finds the input at that code.
    if (!skip_to_marker) {
      input_->putback(code_);
      return fail();
    }
  }
  if (code_ == kMarkerSOC || code_ == kMarkerSOD || code_ == kMarkerEPH) {
    length_ = 0;
    return true;
  }
  if (!is_known_segment(code_)) {
    core_warning warning;
    warning << "Unrecognized/unimplemented marker code, ";
    write_marker_name(code_, warning);
    warning << ", found in code-stream.";
    warning.end();
  }
  // For SOP and SOT the length field was already consumed by the check above; reading it again
  // would eat body bytes.
  int field = sot_or_sop_length;
  if (code_ != kMarkerSOP && code_ != kMarkerSOT && !read_length_field(field)) return fail();
  // The field counts its own two bytes: an SOT field of 10 leaves 8 body bytes, 2 leaves an empty
  // body, and 0 or 1 fails.
  length_ = field - 2;
  if (length_ < 0) return fail();
  return read_body();
}

bool marker_reader::read_body() {
  // Doubling spares later allocations: a 100-byte segment gets 200 bytes, enough for a following
  // one of 150. The old contents are not kept, as the body is read anew.
  if (length_ > capacity_) {
    uint8_t* grown =
        static_cast<uint8_t*>(j2k_allocate(uint64_t(length_) * 2, 1, j2k_heap_entry::ex));
    MemFreeEx(body_, 0);
    body_ = grown;
    capacity_ = length_ * 2;
  }
  if (length_ > 0 && input_->read(body_, length_) < length_) return fail();
  return true;
}

void marker_reader::copy(const marker_reader& source) {
  // The new body is filled before the old one is freed, so copying a reader onto itself keeps its
  // bytes.
  uint8_t* body = nullptr;
  if (source.length_ > 0) {
    body = static_cast<uint8_t*>(j2k_allocate(uint64_t(source.length_), 1, j2k_heap_entry::ex));
    std::memcpy(body, source.body_, size_t(source.length_));
  }
  MemFreeEx(body_, 0);
  body_ = body;
  capacity_ = source.length_;
  length_ = source.length_;
  code_ = source.code_;
}
