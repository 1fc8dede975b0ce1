/*
 * Attaches a byte source to the family object and resets the read position that its boxes share.
 */
#include "jpeg2000/jp2/jp2_family_src.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"

void jp2_family_src::open(j2k_compressed_source* source) {
  if (source_) {
    report_jp2_error("Attempting to open a `jp2_family_src' object which is already open.");
  }
  // Counted before the capability check, so a refused source raises the count too.
  ++open_count_;
  const int capabilities = source->query_capabilities();
  if (!(capabilities & kJ2kSourceSequential)) {
    report_jp2_error(
        "The `j2k_compressed_source' object supplied to `jp2_family_src::open' must support "
        "sequential reading.");
  }
  source_ = source;
  // The source is taken to stand at its first byte: a box starting at 0 is read without a seek.
  last_read_position_ = 0;
  for (int& word : cache_state_) word = -1;
  seekable_ = (capabilities & kJ2kSourceSeekable) != 0;
}

void jp2_family_src::close() {
  source_ = nullptr;
  last_read_position_ = -1;
  for (int& word : cache_state_) word = -1;
}
