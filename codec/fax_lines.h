// Rows of a 1-bit fax image as the codec keeps them: one bit per pixel, most
// significant bit first, 1 = white and 0 = black. Positions run from 0 to
// the width; a row is read and written only within its (width + 7) / 8
// bytes, and bits of a last partial byte beyond the width are never looked
// at. Rows are read and filled 64 bits at a time, as both happen for every
// changing element of every row.
#pragma once

#include <cstdint>

#include "platform/core/byte_order.h"

// The 64 pixels from byte `index` of a row of `row_bytes` bytes on; bytes
// past the row read as 0.
inline uint64_t FaxLoadPixels(const uint8_t* line, int64_t index, int64_t row_bytes) {
  if (index + 8 <= row_bytes) return LoadBigEndian64(line + index);
  uint64_t word = 0;
  for (int64_t i = index; i < index + 8; i++) word = word << 8 | (i < row_bytes ? line[i] : 0);
  return word;
}

// Makes the pixels start … end − 1 black, with start clamped to 0 and end to
// the width; an empty or reversed range changes nothing. A run inside one
// word of the row is one masked word; longer ones clear whole words.
inline void FaxFillRun(uint8_t* line, int32_t width, int32_t start, int32_t end) {
  if (start < 0) start = 0;
  if (end > width) end = width;
  if (start >= end) return;
  const int64_t row_bytes = (int64_t{width} + 7) >> 3;
  int64_t first = start >> 3;
  const int shift = start & 7;
  const int64_t count = int64_t{end} - start;
  if (shift + count <= 64 && first + 8 <= row_bytes) {
    const uint64_t run = (count == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> count)) >> shift;
    StoreBigEndian64(line + first, LoadBigEndian64(line + first) & ~run);
    return;
  }
  const int64_t last = (int64_t{end} - 1) >> 3;
  const uint8_t first_mask = uint8_t(0xFF >> shift);
  const uint8_t last_mask = uint8_t(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    line[first] &= uint8_t(~(first_mask & last_mask));
    return;
  }
  line[first++] &= uint8_t(~first_mask);
  for (; first + 8 <= last; first += 8) StoreBigEndian64(line + first, 0);
  for (; first < last; first++) line[first] = 0;
  line[last] &= uint8_t(~last_mask);
}

// The changing elements of one row: in order, the positions whose colour
// differs from the pixel before them (white before position 0), so that
// even entries start black runs and odd ones white runs. Coding looks them
// up far more often than rows change, so each row's list is made once, as
// its runs are filled (FaxRunRecorder) or by scanning it (Take), and then
// only the list is searched (FaxChangeCursor). The list grows with the
// changes a row has, never beyond what a row of its width can have.
class FaxChangeList {
 public:
  FaxChangeList() = default;
  FaxChangeList(const FaxChangeList&) = delete;
  FaxChangeList& operator=(const FaxChangeList&) = delete;
  ~FaxChangeList();

  // Room for every change a row of `width` pixels can have, so that Take
  // never needs more; false when it cannot be had.
  bool ReserveWholeRow(int32_t width);
  // An all-white row; false when not even the list's ends can be stored.
  bool SetWhite(int32_t width);
  // The changes of `line`, `width` pixels. False when the list cannot grow
  // to hold them (it is then left all white).
  bool Take(const uint8_t* line, int32_t width);
  void Swap(FaxChangeList& other);

  int32_t width() const { return width_; }
  int64_t capacity() const { return capacity_; }
  // What FaxRunRecorder built: `count` changes of a row of `width` pixels
  // written into positions(); the ends are added here.
  void Recorded(int64_t count, int32_t width);
  // The changes, followed by kEnds entries holding the width, which end
  // every search.
  const int32_t* positions() const { return positions_; }
  int32_t* positions() { return positions_; }

  static constexpr int64_t kEnds = 3;

 private:
  bool Reserve(int64_t entries);

  int32_t* positions_ = nullptr;
  int64_t capacity_ = 0;  // entries, the ends included
  int64_t count_ = 0;
  int32_t width_ = 0;
};

// Searches along one change list, which must not change meanwhile. Rows are
// coded left to right, so each search goes on from where the last one
// ended; the few steps back that damaged data asks for are taken one by
// one. Held in a local, its state stays in registers while rows are written.
class FaxChangeCursor {
 public:
  explicit FaxChangeCursor(const FaxChangeList& list)
      : positions_(list.positions()), width_(list.width()) {}

  // b1: the first change after a0 (a0 < 0: from the row's start) to the
  // colour opposite `white`; b2: the change after b1. Each is the width when
  // the row runs out.
  void FindB1B2(int32_t a0, bool white, int32_t* b1, int32_t* b2) {
    if (a0 >= width_) {
      *b1 = *b2 = width_;
      return;
    }
    int64_t i = next_;
    while (i > 0 && positions_[i - 1] > a0) i--;
    while (positions_[i] <= a0) i++;
    next_ = i;
    // Changes to black (white coding) are at even entries.
    i += (i & 1) ^ (white ? 0 : 1);
    *b1 = positions_[i];
    *b2 = positions_[i + 1];
  }

 private:
  const int32_t* positions_;
  int32_t width_;
  int64_t next_ = 0;  // the first change after the last a0 searched from
};

// Fills a row's black runs and lists its changes as it goes, so that the
// row need not be scanned for them afterwards. The runs of a valid row come
// left to right, each after the last; when one does not (damaged data), or
// the list has no room left, the recorder stops listing and the row must be
// scanned after all. Held in a local, its state stays in registers while
// the row is written.
class FaxRunRecorder {
 public:
  // Lists into `list`, which must not change meanwhile.
  FaxRunRecorder(uint8_t* line, int32_t width, FaxChangeList& list)
      : line_(line),
        width_(width),
        list_(&list),
        positions_(list.positions()),
        room_(list.capacity() - FaxChangeList::kEnds) {}

  // FaxFillRun, and the run listed.
  void Fill(int32_t start, int32_t end) {
    if (start < 0) start = 0;
    if (end > width_) end = width_;
    if (start >= end) return;
    FaxFillRun(line_, width_, start, end);
    if (count_ > 0 && start <= positions_[count_ - 1]) {
      // A run that joins the last one lengthens it; one that overlaps it
      // cannot be listed in order.
      if (start == positions_[count_ - 1]) {
        positions_[count_ - 1] = end;
      } else {
        room_ = -1;
      }
    } else if (count_ + 2 <= room_) {
      positions_[count_++] = start;
      positions_[count_++] = end;
    } else {
      room_ = -1;
    }
  }

  // Completes the list; false when the changes are incomplete and the row
  // must be scanned instead. A run that reaches the width lists the width
  // as its end, which searches read as the end of the row.
  bool Finish() const {
    if (room_ < 0) return false;
    list_->Recorded(count_, width_);
    return true;
  }

 private:
  uint8_t* line_;
  int32_t width_;
  FaxChangeList* list_;
  int32_t* positions_;
  int64_t room_;  // entries the runs may take; -1 once listing has stopped
  int64_t count_ = 0;
};
