/*
 * Feeds the code-stream reader from a compressed source, one buffer at a time, while tracking the
 * source address of the buffer and a limit that reading must not cross. A refill first shows
 * loaded bytes that a bound had hidden, and loads more when there are none. Seeking stays inside
 * the buffer where it can and moves the source otherwise. Data-bins of a caching source use the
 * same buffer but ignore the limit when loading.
 */
#include "jpeg2000/codestream/source_input.h"

#include <algorithm>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"

source_input::source_input(j2k_compressed_source* source)
    : source_(source), capabilities_(source->query_capabilities()) {}

bool source_input::load(int64_t count) {
  int got = source_->read(load_position(), int(std::min<int64_t>(count, kLoadBytes)));
  end_ = loaded_end_ = load_position() + std::max(got, 0);
  // An error result and an empty read both end the input.
  if (got <= 0) exhausted_ = true;
  return !exhausted_;
}

void source_input::bound(int limit) {
  limit_ = limit;
  const int64_t visible = int64_t(limit) - start_address_;
  if (!loaded_end_ || loaded_end_ < end_) loaded_end_ = end_;
  // With the buffer starting at address 100, 512 bytes loaded and a limit of 300, 200 bytes stay
  // visible and 312 are held back. The end is not pulled behind the read position, even if the
  // limit already lies there.
  if (end_ - load_position() > visible) {
    end_ = load_position() + std::max<int64_t>(visible, next_ - load_position());
  }
  if (limit_reached_ && int64_t(limit) > current_address()) {
    limit_reached_ = false;
    exhausted_ = false;
  }
}

bool source_input::refill() {
  if (loaded_end_ && loaded_end_ > end_ && next_ == end_) {
    // Bytes a bound held back: show what the limit now allows.
    const int64_t allowed = int64_t(limit_) - current_address();
    if (allowed >= 1) {
      end_ = std::min(loaded_end_, end_ + allowed);
      return true;
    }
    limit_reached_ = exhausted_ = true;
    return false;
  }
  uint8_t* old_end = end_;
  // The address advances by the old buffer's bytes, so this must come before the buffer is
  // emptied.
  start_address_ += bytes_loaded();
  drop_buffer();
  if (!suspend_position_) refill_marker_ = 0;
  if (reading_cached_bin_) return load(kLoadBytes);
  if (suspend_position_) {
    // Counts the bytes from the suspend position to the old end, then restarts the position in the
    // new buffer so that none is counted twice.
    suspended_bytes_ += old_end - suspend_position_;
    suspend_position_ = load_position();
    return load(kLoadBytes);
  }
  // Suspended bytes extend the limit: with limit 1000, 20 suspended bytes and the next load at
  // 1000, 20 more may be loaded.
  int64_t allowed = int64_t(limit_) + suspended_bytes_ - start_address_;
  if (allowed < 1) {
    limit_reached_ = exhausted_ = true;
    return false;
  }
  return load(allowed);
}

void source_input::seek(int address) {
  if (address < 0) {
    reading_cached_bin_ = true;
    drop_buffer();
    if (!source_->select_precinct_bin(-1 - address)) {
      report_core_error(
          "Attempting to load cached precinct packets from a compressed data source which does "
          "not appear to support caching.  It is possible that the source has been incorrectly "
          "implemented.");
    }
    exhausted_ = false;
    load(kLoadBytes);
    return;
  }
  const int64_t current = current_address();
  if (address == current) return;
  // Recorded before the move, so that seeking backwards does not lower the count of bytes read.
  if (current - 1 > highest_consumed_) highest_consumed_ = int(current - 1);
  if (address >= limit_) {
    drop_buffer();
    start_address_ = limit_;
    exhausted_ = true;
    return;
  }
  exhausted_ = false;
  if (address >= start_address_ && address < int64_t(start_address_) + bytes_loaded()) {
    next_ = load_position() + (address - start_address_);
    return;
  }
  move_source(address);
  load(int64_t(limit_) - address);
}

void source_input::move_source(int address) {
  start_address_ = address;
  drop_buffer();
  if (!source_->seek(address)) {
    report_core_error(
        "Attempting to seek inside a compressed data source which does not appear to support "
        "seeking.  The source may have been implemented incorrectly.");
  }
}

void source_input::confine(int address, int end) {
  // The new limit must be in place before the seek, which compares the address with it.
  exhausted_ = limit_reached_ = false;
  limit_ = end;
  seek(address);
  // Loaded bytes past the end stay out of reach.
  bound(end);
  if (address >= end) limit_reached_ = exhausted_;
}

void source_input::return_to(const input_place& place) {
  exhausted_ = limit_reached_ = false;
  limit_ = place.limit;
  if (place.address < place.limit) {
    seek(int(place.address));
    bound(place.limit);
  } else {
    // At the limit: the next refill finds it reached, and a later bound
    // reads on from here.
    move_source(int(place.address));
  }
  // Restored last, because the seek or bound above may change both flags.
  if (place.exhausted) {
    exhausted_ = true;
    limit_reached_ = place.limit_reached;
  }
}

int source_input::skip(int count) {
  if (!(capabilities_ & kJ2kSourceSeekable)) return codestream_input::skip(count);
  if (exhausted_ || count < 1) return 0;
  const int64_t before = current_address();
  // Clamped to the limit: at address 990 with limit 1000, skipping 50 returns 10.
  seek(int(std::min<int64_t>(before + count, limit_)));
  return int(current_address() - before);
}

int source_input::get_bytes_read() {
  if (reading_cached_bin_) return 0;
  const int64_t current = current_address();
  if (current - 1 > highest_consumed_) highest_consumed_ = int(current - 1);
  return highest_consumed_ + 1;
}

bool source_input::select_tile_header(int tile_number, int tile_count) {
  reading_cached_bin_ = true;
  drop_buffer();
  if (!source_->select_tile_header_bin(tile_number, tile_count)) {
    if (!(capabilities_ & kJ2kSourceCache)) {
      report_core_error(
          "Attempting to load cached tile header data from a compressed data source which does "
          "not appear to support caching.  It is possible that the source has been incorrectly "
          "implemented.");
    }
    exhausted_ = true;
    return false;
  }
  exhausted_ = false;
  load(kLoadBytes);  // an empty bin leaves the input exhausted
  return true;
}
