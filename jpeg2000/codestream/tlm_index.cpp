/*
 * Holds the TLM segments until translate reads them, then adds up their tile-part lengths into a
 * running start address and hangs one node per tile-part on its tile's list. The address and the
 * last tile number carry over from one segment to the next. The nodes live in blocks that the
 * index owns and its destructor frees, so the lists reached through the tile references are valid
 * only while the index lives.
 */
#include "jpeg2000/codestream/tlm_index.h"

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "platform/core/byte_order.h"

struct tlm_index::node_block {
  static constexpr int kNodes = 32;
  node_block* previous;
  tpart_address nodes[kNodes];
};

tlm_index::~tlm_index() {
  while (blocks_) {
    node_block* previous = blocks_->previous;
    MemFree(blocks_);
    blocks_ = previous;
  }
}

void tlm_index::add_segment(const marker_reader& reader) {
  translated_ = false;
  if (reader.length() < 4) report_core_error("TLM marker segments must be at least 6 bytes long!");
  segments_.insert_copy(
      reader,
      "Found multiple TLM marker segments with identical Ztlm indices within the main header!");
}

void tlm_index::add_address(tile_ref* ref, int address) {
  if (!free_nodes_) {
    auto* block =
        static_cast<node_block*>(j2k_allocate(1, sizeof(node_block), j2k_heap_entry::plain));
    block->previous = blocks_;
    blocks_ = block;
    // Threads the new nodes in array order; the last one ends the free list, which makes the next
    // call after 32 nodes allocate another block.
    for (int n = 0; n < node_block::kNodes - 1; ++n) block->nodes[n].next = &block->nodes[n + 1];
    block->nodes[node_block::kNodes - 1].next = nullptr;
    free_nodes_ = block->nodes;
  }
  tpart_address* node = free_nodes_;
  free_nodes_ = node->next;
  node->address = address;
  node->next = nullptr;
  if (ref->last) {
    ref->last->next = node;
  } else {
    ref->first = node;
  }
  ref->last = node;
}

void tlm_index::translate(int first_tpart_address, int tile_count, tile_ref* refs) {
  int64_t address = first_tpart_address;
  int tile = -1;
  bool complete = true;
  while (complete && segments_.first()) {
    // The destructor frees the record on every way out of the iteration, an exception from
    // translate_segment included.
    struct freed_when_read {
      ~freed_when_read() { delete record; }
      segment_record* record;
    } read{segments_.take_first()};
    complete = translate_segment(*read.record, address, tile, tile_count, refs);
  }
  translated_ = true;
  // The tails serve only while the lists grow. Once they are cleared, add_address on a tile would
  // replace its first node instead of appending.
  for (int n = 0; n < tile_count; ++n) refs[n].last = nullptr;
}

namespace {

bool stop_translation() {
  report_core_warning(
      "TLM marker segments contain one or more illegal lengths (< 14 bytes).  Proceeding "
      "with incomplete tile-part length information.");
  return false;
}

}  // namespace

// Stlm gives the entry layout: 0x50 means a 1-byte tile number and a 4-byte length, so a length()
// of 17 leaves 15 bytes, or three entries.
bool tlm_index::translate_segment(const segment_record& record, int64_t& address, int& tile,
                                  int tile_count, tile_ref* refs) {
  const uint8_t* body = record.marker.body();
  const int stlm = body[1];
  const int tile_bytes = (stlm >> 4) & 3;
  const int length_bytes = (stlm & 0x40) ? 4 : 2;
  if (tile_bytes == 3) report_core_error("Illegal Stlm field encountered in TLM marker segment!");
  const int entry_bytes = tile_bytes + length_bytes;
  const int entries = (record.marker.length() - 2) / entry_bytes;
  if (entries < 1 || (record.marker.length() - 2) % entry_bytes != 0) {
    report_core_error(
        "Malformed TLM marker segment encountered in main header.  Segment length is "
        "inconsistent with the number of bytes used to represent pointer info for each "
        "tile-part.");
  }
  const uint8_t* entry = body + 2;
  for (int n = 0; n < entries; ++n) {
    if (tile_bytes == 0) {
      // Without tile numbers the count goes on from the previous entry, starting at tile 0 because
      // translate passes in -1.
      ++tile;
    } else {
      tile = tile_bytes == 2 ? LoadBigEndian16(entry) : *entry;
    }
    entry += tile_bytes;
    if (tile >= tile_count) {
      report_core_error(
          "Illegal TLM marker segment data encountered in main header.  An illegal tile number "
          "has been identified, either explicitly or implicitly (through the rule that missing "
          "tile identifiers are legal only when tiles appear in order with only one tile-part "
          "each).");
    }
    // An address past what the source's offsets express ends translation as
    // an illegal length does.
    if (address > kJ2kUnbounded) return stop_translation();
    // Recorded before the length is checked: from address 100, lengths 50 and 10 give nodes at 100
    // and 150, then translation stops.
    add_address(&refs[tile], int(address));
    const uint32_t length = length_bytes == 4 ? LoadBigEndian32(entry) : LoadBigEndian16(entry);
    entry += length_bytes;
    if (length < 14) return stop_translation();
    address += length;
  }
  return true;
}
