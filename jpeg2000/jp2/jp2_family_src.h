// A JP2-family file over a compressed source, read as boxes by
// jp2_input_box objects, which share the source's read position through it.
#pragma once

#include "base/memory_manager.h"

class j2k_compressed_source;
class jp2_input_box;

// Where a box header stands: its absolute file offset (-1 when unknown),
// and a data-bin identifier and position for a cache of data-bins.
struct jp2_locator {
  jp2_locator() = default;
  jp2_locator(int offset, int bin_id, int bin_pos)
      : file_offset(offset), data_bin_id(bin_id), data_bin_pos(bin_pos) {}
  int file_offset = 0;
  int data_bin_id = -1;
  int data_bin_pos = 0;
};

class jp2_family_src : public ManagedObject {
 public:
  jp2_family_src() = default;
  jp2_family_src(const jp2_family_src&) = delete;
  jp2_family_src& operator=(const jp2_family_src&) = delete;
  virtual ~jp2_family_src() { close(); }
  // Taken by a box around every touch of the underlying source.
  virtual void lock() {}
  virtual void unlock() {}

  // Attaches `source`, which must read sequentially; the source stays its
  // owner's.
  void open(j2k_compressed_source* source);
  // Forgets the source; closing a closed object does nothing harmful.
  void close();

  // Counts every open, so that a re-opened source can be told apart.
  int open_count() const { return open_count_; }

 private:
  friend class jp2_input_box;

  j2k_compressed_source* source_ = nullptr;
  // Just past the last byte any box read from the source.
  int last_read_position_ = -1;
  int cache_state_[3] = {-1, -1, -1};
  bool seekable_ = false;
  int open_count_ = 0;
};
