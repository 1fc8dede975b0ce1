// Decoding of single fax rows, one- and two-dimensional (ITU-T T.4 and
// T.6), and of whole Group 4 images. Rows are built as fax_lines.h
// describes (1 = white) into a line that the caller filled white first,
// through a FaxRunRecorder that lists their changes as it goes.
// Damaged data never reads past its end: an unknown or cut code ends or
// shortens the row, and every position is kept within 0 … width.
#pragma once

#include <cstdint>

class FaxBitReader;
class FaxChangeList;
class FaxRunRecorder;

// One one-dimensional row. True when the row was completed, or when an
// unknown code was skipped up to the next 1 bit; false when the data ended
// first.
bool FaxDecode1DLine(FaxBitReader& bits, FaxRunRecorder& row, int32_t width);

// One two-dimensional row against `reference`. True when the row was
// completed or an end-of-line code ended it; false when the data ended
// first.
bool FaxDecode2DLine(FaxBitReader& bits, FaxRunRecorder& row, const FaxChangeList& reference,
                     int32_t width);

// Skips an end-of-line code: when at least 11 zero bits come before the next
// 1 bit, moves behind that bit; when no 1 bit is left, moves to the end;
// otherwise stays.
void FaxSkipEol(FaxBitReader& bits);

// Decodes `height` rows of pure two-dimensional data from `src` (`size`
// bytes), starting at *bit_position and storing the position reached.
// Rows of `pitch` bytes (0: (width + 7) / 8) go to `output`, 1 = white.
// Nothing is decoded when width or height is below 1 or the pitch cannot
// hold a row. False when the changes of a row cannot be listed (an
// allocation failed); the rows from there on are then left as they were.
bool FaxDecodeG4Image(const uint8_t* src, uint32_t size, uint64_t* bit_position, uint8_t* output,
                      int32_t width, int32_t height, int32_t pitch);
