// The code-stream state's side of tiles: making and destroying tile
// records, and finding the SOT of each tile-part in turn.
#include <algorithm>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/packed_header_segments.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "platform/core/byte_order.h"

namespace {

// SOT and its segment: a tile-part is never shorter.
constexpr uint32_t kShortestTilePart = 14;

}  // namespace

// Makes the tile's record and reads its first header through initialise, or marks the tile
// discarded when it is empty or lies outside the region of interest. A null `sot` leaves
// initialise to find the tile-part itself.
tile_state* codestream_state::create_tile(int row, int column, const sot_fields* sot) {
  tile_ref& ref = tile_refs[row * tile_columns + column];
  auto span = [](int64_t origin, int64_t size, int64_t index, int64_t low, int64_t high,
                 int32_t& pos, int32_t& extent) {
    // Cuts one tile to the image in 64 bits. With origin 0, size 256, index 2 and an image from 0
    // to 600, the tile runs from 512 to 600, an extent of 88.
    const int64_t begin = std::max(origin + index * size, low);
    const int64_t end = std::min(origin + (index + 1) * size, high);
    pos = int32_t(begin);
    extent = int32_t(std::max<int64_t>(end - begin, 0));
  };
  RegionDims tile_region;
  span(tile_partition.pos.y, tile_partition.size.y, row, image.pos.y,
       int64_t(image.pos.y) + image.size.y, tile_region.pos.y, tile_region.size.y);
  span(tile_partition.pos.x, tile_partition.size.x, column, image.pos.x,
       int64_t(image.pos.x) + image.size.x, tile_region.pos.x, tile_region.size.x);
  auto misses = [](int64_t pos, int64_t size, int64_t roi_pos, int64_t roi_size) {
    // Both ranges are half-open, so regions that merely touch do not meet.
    return pos + size <= roi_pos || pos >= roi_pos + roi_size;
  };
  if (tile_region.is_empty() || region.is_empty() ||
      misses(tile_region.pos.y, tile_region.size.y, region.pos.y, region.size.y) ||
      misses(tile_region.pos.x, tile_region.size.x, region.pos.x, region.size.x)) {
    ref.tile = kDiscardedTile;
    return kDiscardedTile;
  }
  tile_state* tile = j2k_check_made(new tile_state(this, {row, column}, tile_region));
  // Entered before initialise, which looks up the owners of tile-parts in tile_refs and would
  // otherwise create this tile a second time.
  ref.tile = tile;
  try {
    tile->initialise(sot);
  } catch (...) {
    destroy_tile(tile);
    throw;
  }
  return tile;
}

void codestream_state::destroy_tile(tile_state* tile) {
  if (current_tile == tile) current_tile = nullptr;
  // Marked as discarded and not as null, so that later tile-parts of this tile are skipped instead
  // of creating it anew.
  tile->ref->tile = kDiscardedTile;
  delete tile;
}

bool codestream_state::read_sot(sot_fields& sot) {
  // A SOT put back by a tile that could not use it comes first; its checks are already done.
  if (holds_sot) {
    holds_sot = false;
    sot = held_sot;
    return true;
  }
  if (!sot_in_marker) {
    // The last tile-part left the source bounded at its own end, which would hide the next SOT.
    in->bound(kJ2kUnbounded);
    if (!on_sot) {
      if (next_sot_address < 0) return false;  // the last tile-part ran to the end
      // Passes over what was left unread of the last tile-part.
      const int64_t gap = next_sot_address - in->address();
      if (gap > 0) in->skip(int(std::min<int64_t>(gap, kJ2kUnbounded)));
    }
    if (in->exhausted()) return no_more_sot();
    const bool read = marker->read(false, false);
    if (!read && in->exhausted()) return no_more_sot();
    if (marker->code() != kMarkerSOT) {
      core_error error;
      error << "Invalid marker code found in code-stream!\n"
            << "\tExpected SOT marker and got ";
      write_marker_name(marker->code(), error);
      error << ".";
      error.end();
    }
  }
  sot_in_marker = false;
  on_sot = false;
  const uint8_t* body = marker->body();
  sot.tile = LoadBigEndian16(body);
  sot.length = LoadBigEndian32(body + 2);
  sot.part = body[6];
  sot.parts = body[7];
  // The source stands past the segment: 2 bytes of marker, 2 of length and 8 of body lie behind
  // it.
  sot.address = in->address() - 12;
  if (sot.tile >= tile_count()) {
    report_core_error(
        "Corrupt SOT marker segment found in codestream: tile-number lies outside the range of "
        "available tiles derived from the SIZ marker segment.");
  }
  // Every next SOT lies ahead, so that no chain of tile-parts can loop.
  if (sot.length != 0 && sot.length < kShortestTilePart) {
    report_core_error(
        "Corrupt SOT marker segment found in codestream: tile-part length too small.");
  }
  // A SOT at 1000 with length 500 puts the next at 1500; length 0 means that the tile-part runs to
  // the end of the code-stream.
  next_sot_address = sot.length == 0 ? -1 : sot.address + sot.length;
  return true;
}

bool codestream_state::no_more_sot() {
  // Remembered because a tile then no longer counts as complete as written.
  if (!marker->met_eoc()) ended_without_eoc = true;
  return false;
}

void codestream_state::move_to_sot(int address) {
  in->bound(kJ2kUnbounded);
  in->seek(address);
  // Tells read_sot that the source already stands on a SOT, so it skips no gap.
  on_sot = true;
  sot_in_marker = false;
  holds_sot = false;
}

void codestream_state::skip_tile_part() {
  // PPM headers are stored in tile-part order, so a skipped tile-part must use up its share or
  // later tiles would get the wrong headers.
  if (ppm_markers) ppm_markers->skip_tpart();
}
