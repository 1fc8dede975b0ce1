// Opening a code-block of an open tile: its precinct is built on demand and
// packets are read in sequence until the block's data is complete, or,
// once the precinct was passed by its PLT address, read at that address;
// closing it gives its records back.
#include <algorithm>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/codestream/tile_handles.h"
#include "jpeg2000/codestream/tile_state.h"

namespace {

// Raised for every refusal of open_code_block, so it also answers a closed tile, an index outside
// the subband or its precincts, and a block outside the decoded region.
[[noreturn]] void report_opened_twice() {
  report_core_error(
      "You are permitted to open each code-block only once from an open tile before closing "
      "that tile.  If the codestream object is marked as persistent, you may re-open "
      "code-blocks only after re-opening their containing tiles.");
}

// The range is half-open: position 4 and size 3 hold 4, 5 and 6. The sums are taken in 64 bits
// because position plus size may pass the 32-bit maximum.
bool contains(const RegionDims& range, RegionCoords index) {
  return index.y >= range.pos.y && int64_t(index.y) < int64_t(range.pos.y) + range.size.y &&
         index.x >= range.pos.x && int64_t(index.x) < int64_t(range.pos.x) + range.size.x;
}

// Reads packets in sequence until `wanted` has all its layers, is passed
// by address, or the tile's data ends.
void read_packets_for(tile_state& tile, precinct* wanted) {
  codestream_state& state = *tile.state;
  while (!tile.finished && wanted->next_layer < wanted->layers_needed) {
    // The input stands in another tile's data or between tile-parts. After either outcome the loop
    // starts over, so its conditions are tested again before a packet is read.
    if (state.current_tile != &tile) {
      if (!tile.read_tile_part_header()) tile.finish();
      continue;
    }
    resolution_state* resolution = nullptr;
    RegionCoords index;
    precinct_slot* slot = tile.next_to_read(resolution, index);
    if (!slot) {
      // Nothing more in this tile-part: the next one may hold more.
      state.current_tile = nullptr;
      continue;
    }
    // The next packet in sequence may belong to a precinct other than `wanted`; that one is then
    // built too, since its packet must be parsed to get past it.
    precinct* record = slot->live ? slot->live : build_precinct(*resolution, index);
    tile.read_next_packet(record);
  }
}

// The block cell clipped to the band, and its part inside the apparent
// region relative to the cell.
void place_block(const subband_state& band, RegionCoords index, block_buffer& buffer) {
  const RegionDims& partition = band.block_partition;
  // Works on one axis, in 64 bits so that the cell's end cannot wrap. With cells of 64 from 0,
  // index 1, a band of 70 to 170 and an apparent region of 80 to 100, the cell is 70 to 128: size
  // 58, region position 10, region size 20.
  auto span = [](int64_t origin, int64_t size, int64_t index, int64_t band_pos, int64_t band_size,
                 int64_t apparent_pos, int64_t apparent_size, int32_t& cell_size,
                 int32_t& region_pos, int32_t& region_size) {
    const int64_t begin = std::max(origin + index * size, band_pos);
    const int64_t end = std::min(origin + (index + 1) * size, band_pos + band_size);
    cell_size = int32_t(std::max<int64_t>(end - begin, 0));
    const int64_t inner_begin = std::max(begin, apparent_pos);
    const int64_t inner_end = std::min(end, apparent_pos + apparent_size);
    region_pos = int32_t(inner_begin - begin);
    // A cell that misses the apparent region gets size 0, never a negative one; its region
    // position then has no meaning.
    region_size = int32_t(std::max<int64_t>(inner_end - inner_begin, 0));
  };
  span(partition.pos.y, partition.size.y, index.y, band.region.pos.y, band.region.size.y,
       band.apparent_region.pos.y, band.apparent_region.size.y, buffer.block_size.y,
       buffer.region.pos.y, buffer.region.size.y);
  span(partition.pos.x, partition.size.x, index.x, band.region.pos.x, band.region.size.x,
       band.apparent_region.pos.x, band.apparent_region.size.x, buffer.block_size.x,
       buffer.region.pos.x, buffer.region.size.x);
}

}  // namespace

block_buffer* subband_handle::open_code_block(RegionCoords block_index, int* tile_part) const {
  resolution_state& resolution = *band_->resolution;
  tile_component_state& component = *resolution.component;
  tile_state& tile = *component.tile;
  codestream_state& state = *tile.state;
  if (!tile.is_open || !contains(band_->block_indices, block_index)) report_opened_twice();
  const RegionDims& precincts = resolution.precinct_indices;
  // Block indices are absolute, so a shift finds the precinct: with 8 blocks a side (shift 3),
  // block 13 lies in precinct 1.
  const RegionCoords precinct_index{block_index.y >> band_->log2_blocks_per_precinct.y,
                                    block_index.x >> band_->log2_blocks_per_precinct.x};
  if (!contains(precincts, precinct_index)) report_opened_twice();
  // Slots lie in raster order from the resolution's first precinct, hence the subtraction of its
  // position.
  precinct_slot& slot =
      resolution.slots[int64_t(precinct_index.y - precincts.pos.y) * precincts.size.x +
                       (precinct_index.x - precincts.pos.x)];
  precinct* record = slot.live;
  if (slot.buildable()) record = build_precinct(resolution, precinct_index);
  // No record means that the precinct is neither live nor buildable; a count of 0 means that all
  // its blocks to be opened have been closed.
  if (!record || record->blocks_to_open == 0) report_opened_twice();
  const precinct_band& band = record->bands[band_->band];
  if (!contains(band.blocks, block_index)) report_opened_twice();
  block_coding_state* block = band.block(block_index);
  // Closing sets `thrown_away`, so this refuses closed blocks as well as those outside the decoded
  // region.
  if (block->opened || block->thrown_away) report_opened_twice();
  // Set before any packet is read, so the block counts as opened even if reading throws.
  block->opened = true;

  read_packets_for(tile, record);
  // Sequential reading stops early at a precinct passed by address; with no packet read yet, its
  // packets are fetched from there.
  if (record->slot->addressed() && record->packets_read == 0) tile.read_at_address(record);

  // One buffer serves the whole code-stream and is made at the first opening. Opening another
  // block overwrites it, so its contents must be used and the block closed before that.
  if (!state.block) state.block = j2k_check_made(new block_buffer);
  block_buffer& buffer = *state.block;
  place_block(*band_, block_index, buffer);
  buffer.modes = component.modes;
  buffer.band = band_->band;
  buffer.k_max_plus_roi = band_->quantisation.k_max_plus_roi;
  buffer.block = block;
  buffer.precinct_record = record;
  buffer.unpack(*block, tile.apparent_layers);
  // The zero-based number of the last tile-part read for this tile.
  if (tile_part) *tile_part = tile.parts_read - 1;
  return &buffer;
}

void subband_handle::close_code_block(block_buffer* buffer) const {
  precinct* record = buffer->precinct_record;
  block_coding_state* block = buffer->block;
  // Closing clears both pointers, so a second close of the same buffer does nothing and the
  // precinct's count drops only once.
  if (!record || !block) return;
  tile_state& tile = *record->resolution->component->tile;
  block->records.release(tile.state->buffers);
  // Later packets may still carry bytes for this block; with the flag set they are parsed and
  // dropped instead of filling the released records again.
  block->thrown_away = true;
  buffer->block = nullptr;
  buffer->precinct_record = nullptr;
  // Kept last: the record is not touched after this call, which may retire it.
  if (--record->blocks_to_open == 0) tile.retire_if_done(record);
}
