// Rows of a 1-bit fax image as the codec keeps them: one bit per pixel, most
// significant bit first, 1 = white and 0 = black. Positions run from 0 to
// the width; bits of a last partial byte beyond the width are never looked
// at.
#pragma once

#include <cstdint>

// The first position ≥ start (taken as 0 when negative) whose bit equals
// `value`, or `width` when there is none.
int32_t FaxFindChangingElement(const uint8_t* line, int32_t width, int32_t start, int value);

// Makes the pixels start … end − 1 black, with start clamped to 0 and end to
// the width; an empty or reversed range changes nothing.
void FaxFillRun(uint8_t* line, int32_t width, int32_t start, int32_t end);

// FaxFindChangingElement on one line, remembered per value: a search that
// starts inside the stretch the last one for that value crossed is answered
// at once. Along a row the searches move forward, so a row costs about one
// pass over the line, however many short runs meet one long one.
class FaxLineSearch {
 public:
  FaxLineSearch(const uint8_t* line, int32_t width) : line_(line), width_(width) {}

  int32_t Find(int32_t start, int value);

 private:
  const uint8_t* line_;
  int32_t width_;
  // For each value: no bit of that value lies in [searched_from_, found_).
  int32_t searched_from_[2] = {INT32_MAX, INT32_MAX};
  int32_t found_[2] = {-1, -1};
};

// The reference line of two-dimensional coding.
class FaxReferenceLine {
 public:
  // A null line is all white.
  FaxReferenceLine(const uint8_t* line, int32_t width);

  // b1: the first changing element after a0 (a0 < 0: from the row's start,
  // where the line counts as white) whose colour is the opposite of
  // `white`; b2: the next changing element after b1. Each is the width when
  // the line runs out.
  void FindB1B2(int32_t a0, bool white, int32_t* b1, int32_t* b2);

 private:
  const uint8_t* line_;
  int32_t width_;
  FaxLineSearch search_;
};
