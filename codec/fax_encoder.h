// CCITT Group 4 (ITU-T T.6) encoding of a 1-bit image whose rows use
// 1 = white. Rows follow each other without byte alignment, and no
// end-of-facsimile-block code is written.
#pragma once

#include <cstdint>

#include "codec/growable_output.h"

class FaxChangeList;

class FaxEncoder {
 public:
  // `src` holds `height` rows of `pitch` bytes; the caller checks that
  // width and height are at least 1 and pitch ≥ (width + 7) / 8.
  FaxEncoder(const uint8_t* src, int32_t width, int32_t height, int32_t pitch);

  // False when the output cannot grow (an allocation fails or it would pass
  // the codec size limit) or a row's changes cannot be listed.
  bool Encode();
  // The coded data, for the caller to free with MemFree.
  uint8_t* DetachOutput(uint32_t* size) { return output_.Detach(size); }

 private:
  // `row` lists the changes of the row to code, `reference` those of the
  // row before it.
  void EncodeLine(const FaxChangeList& row, const FaxChangeList& reference);
  // Make-up codes as needed, then the terminating code.
  void WriteRun(int32_t run, bool white);
  void WriteCode(uint32_t value, int length);

  const uint8_t* src_;
  int32_t width_;
  int32_t height_;
  int32_t pitch_;
  GrowableOutput output_;
  uint8_t* next_byte_ = nullptr;  // inside the room reserved for a row
  uint64_t pending_ = 0;          // bits not yet a whole byte, in the low end
  int pending_count_ = 0;
};
