/*
 * Finds object headers such as "12 0 obj" and the word "trailer" in raw bytes with a state machine
 * that never steps back. The state, numbers and match count outlive a call, so a token cut at the
 * end of one block is completed in the next, provided the blocks follow on and `position` is that
 * of bytes[0]. Scan stops at the first find, or returns `count` with kNothing.
 */
#include "pdf/core/rebuild_scanner.h"

#include <algorithm>

#include "base/pdf_char_class.h"
#include "pdf/core/xref_entries.h"

namespace {

constexpr char kTrailerKeyword[] = "trailer";
// The terminating NUL is left out, which gives 7.
constexpr uint32_t kTrailerLength = sizeof(kTrailerKeyword) - 1;

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Digit runs stop counting one past the limit instead of overflowing.
uint32_t AddDigit(uint32_t value, uint8_t digit) {
  // The product is formed in 64 bits before capping. Once a run reaches kMaxObjNum + 1 it stays
  // there, so an oversized number remains recognisable.
  const uint64_t next = uint64_t{value} * 10 + (digit - '0');
  return static_cast<uint32_t>(std::min<uint64_t>(next, PdfXrefEntries::kMaxObjNum + 1));
}

}  // namespace

uint32_t RebuildScanner::Scan(const uint8_t* bytes, uint32_t count, uint32_t position,
                              Found& found) {
  found.kind = Found::kNothing;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    const PdfCharClass byte_class = GetPdfCharClass(byte);
    const bool white = byte_class == PdfCharClass::kWhiteSpace;
    // Any byte that does not fit starts over; white space is itself a start.
    const State restart = white ? kReady : kIdle;
    switch (state_) {
      // A token must follow white space: in "x12 0 obj" the 12 is passed over, and no header is
      // found.
      case kIdle:
        state_ = restart;
        break;
      case kReady:
        if (IsDigit(byte)) {
          state_ = kObjNum;
          objnum_ = byte - '0';
          objnum_start_ = position + i;
        } else if (byte == kTrailerKeyword[0]) {
          state_ = kTrailer;
          matched_ = 1;
        } else {
          state_ = restart;
        }
        break;
      case kObjNum:
        if (IsDigit(byte)) {
          objnum_ = AddDigit(objnum_, byte);
        } else {
          state_ = white ? kAfterObjNum : kIdle;
        }
        break;
      case kAfterObjNum:
        if (IsDigit(byte)) {
          state_ = kGeneration;
          generation_ = byte - '0';
          generation_start_ = position + i;
        } else if (!white) {
          state_ = kIdle;
        }
        break;
      case kGeneration:
        if (IsDigit(byte)) {
          generation_ = AddDigit(generation_, byte);
        } else {
          state_ = white ? kAfterGeneration : kIdle;
        }
        break;
      case kAfterGeneration:
        // In "5 12 0 obj" the 0 arrives with 5 and 12 stored. 12 and its start move up to the
        // object number and 0 becomes the generation, so a stray number in front does not hide the
        // header.
        if (IsDigit(byte)) {
          // A third number: the generation was the object number.
          objnum_ = generation_;
          objnum_start_ = generation_start_;
          generation_ = byte - '0';
          generation_start_ = position + i;
          state_ = kGeneration;
        } else if (byte == 'o') {
          state_ = kKeywordO;
        } else if (!white) {
          state_ = kIdle;
        }
        break;
      case kKeywordO:
        state_ = byte == 'b' ? kKeywordOb : restart;
        break;
      case kKeywordOb:
        state_ = byte == 'j' ? kKeywordObj : restart;
        break;
      case kKeywordObj:
        state_ = kIdle;
        // The keyword needs an end: "obj<<" counts, "object" does not. The index returned is that
        // of the ending byte, so a scan resumed there can use white space as the start of the next
        // token.
        if (white || byte_class == PdfCharClass::kDelimiter) {
          found = {Found::kObject, objnum_, generation_, objnum_start_};
          return i;
        }
        break;
      case kTrailer:
        // After 7 matches the next byte, perhaps in a later block, decides whether the word ends.
        if (matched_ < kTrailerLength) {
          if (byte == static_cast<uint8_t>(kTrailerKeyword[matched_])) {
            ++matched_;
          } else {
            state_ = restart;
          }
          break;
        }
        state_ = kIdle;
        if (white || byte_class == PdfCharClass::kDelimiter) {
          // The position reported is just past the keyword, 107 for one starting at 100, while an
          // object reports its number's first digit.
          found = {Found::kTrailer, 0, 0, position + i};
          return i;
        }
        break;
    }
  }
  return count;
}
