/*
 * Runs the life of one tile, from its first tile-part header to its destruction. Initialising
 * reads the header, builds the components, checks the declared size against limits and counts the
 * packets that the decode needs; packets are then read one by one until that count is met or the
 * data ends. Tiles share one source through the code-stream state, whose current_tile names the
 * tile whose body is being read, so looking for one tile's data may read, create or finish others.
 * A tile is destroyed once it is both finished and closed, in whichever order these come.
 */
#include "jpeg2000/codestream/tile_state.h"

#include <algorithm>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/packed_header_input.h"
#include "jpeg2000/codestream/packed_header_segments.h"
#include "jpeg2000/codestream/packet_sequencer.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/precinct_packet.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// Samples of all components of one tile: beyond this, a tile describes no
// image that fits the data of a code-stream.
constexpr int64_t kMostTileSamples = int64_t(1) << 31;

// Calls `visit` on every live precinct of the tile.
template <typename Visit>
void for_each_live_precinct(tile_state& tile, Visit visit) {
  for (int c = 0; tile.components && c < tile.num_components; ++c) {
    tile_component_state& component = tile.components[c];
    for (int r = 0; component.resolutions && r <= component.coding.levels; ++r) {
      resolution_state& resolution = component.resolutions[r];
      const int64_t count =
          int64_t(resolution.precinct_indices.size.y) * resolution.precinct_indices.size.x;
      // `visit` may release the precinct it is given, since the walk goes by slot index and does
      // not touch the record afterwards.
      for (int64_t n = 0; resolution.slots && n < count; ++n) {
        if (resolution.slots[n].live) visit(resolution.slots[n].live);
      }
    }
  }
}

}  // namespace

// Reads nothing yet, so that the tile can be entered in tile_refs before initialise. Members
// initialise in declaration order: `number` must be declared before `ref`, and `ref` before
// `next_tpart`.
tile_state::tile_state(codestream_state* owner, RegionCoords tile_index,
                       const RegionDims& tile_region)
    : state(owner),
      number(tile_index.y * owner->tile_columns + tile_index.x),
      index(tile_index),
      ref(&owner->tile_refs[number]),
      region(tile_region),
      apparent_region(tile_region),
      next_tpart(ref->first),
      plt(owner->in->capabilities() & kJ2kSourceSeekable ? owner->buffers : nullptr) {}

tile_state::~tile_state() {
  // Also runs on a tile whose initialise threw midway, so members not yet made must be null, for
  // which delete does nothing.
  delete sequencer;
  delete packed_headers;
  delete ppt;
  delete[] components;
}

void tile_state::initialise(const sot_fields* sot) {
  // The header comes first because its marker segments can change the parameters from which the
  // components are built. If it cannot be read, the components are still built and the tile is
  // finished at once.
  const bool header_read = read_tile_part_header(sot);
  build_components();
  // Before any sample or code-block of the tile is made.
  check_sample_count();
  if (header_read) check_data_suffices();
  sequencer = j2k_check_made(new packet_sequencer(this));
  apply_restrictions();
  initialised = true;
  // A tile with no packet in reach needs none of its data.
  if (!header_read || packets_in_reach == 0) finish();
}

void tile_state::check_sample_count() const {
  int64_t samples = 0;
  for (int c = 0; c < state->num_components; ++c) {
    const RegionCoords sub = state->sub_sampling[c];
    auto span = [](int64_t pos, int64_t size, int64_t factor) {
      // Counts the multiples of `factor` in the half-open range: position 5, size 10 and factor 2
      // give 8 - 3 = 5 samples.
      return ceil_ratio(pos + size, factor) - ceil_ratio(pos, factor);
    };
    samples += span(region.pos.y, region.size.y, sub.y) * span(region.pos.x, region.size.x, sub.x);
  }
  // Exactly 2^31 samples still pass.
  if (samples > kMostTileSamples) {
    report_core_error("Tile number ", number, " declares ", samples,
                      " samples, more than this decoder takes in one tile.  The code-stream's "
                      "declared size is out of all proportion to what it can hold.");
  }
}

void tile_state::check_data_suffices() const {
  // Every packet takes at least one byte of its tile-part unless its header
  // is packed elsewhere; a tile of one tile-part that cannot hold them all
  // declares far more image than it carries.
  const int64_t end = state->next_sot_address;
  if (announced_parts != 1 || end < 0 || packed_headers) return;
  const int64_t bytes = end - state->in->address();
  // 1000 precincts in 5 layers make 5000 packets, which a body of 4000 bytes cannot hold. The
  // count covers the whole tile, not just the region in reach.
  const int64_t packets = precinct_total * int64_t(num_layers);
  if (packets > bytes) {
    report_core_error("Tile number ", number, " needs at least ", packets,
                      " bytes for its packets, but its only tile-part holds ", bytes,
                      ".  The code-stream's declared size is out of all proportion to its data.");
  }
}

j2k_params* tile_state::coding() const {
  return state->cluster(kCodCluster)->access_relation(number, -1, 0, true);
}

j2k_params* tile_state::progressions() const {
  return state->cluster(kPocCluster)->access_relation(number, -1, 0, true);
}

void tile_state::build_components() {
  j2k_params* cod = coding();
  int origin_y = 0, origin_x = 0;
  // The chain below stops at the first parameter that cannot be had, and those after it keep their
  // present values.
  bool align_y = false, align_x = false;
  (void)(cod->get(Cuse_sop, 0, 0, use_sop) && cod->get(Cuse_eph, 0, 0, use_eph) &&
         cod->get(Cycc, 0, 0, ycc) && cod->get(Calign_blk_last, 0, 0, align_y) &&
         cod->get(Calign_blk_last, 0, 1, align_x) && cod->get(Clayers, 0, 0, num_layers));
  origin_y = align_y;
  origin_x = align_x;
  coding_origin = {origin_y, origin_x};
  // A negative layer count would turn the packet counts negative.
  num_layers = std::max(num_layers, 0);
  num_components = state->num_components;
  // The lower limit of 1 also keeps a negative count from becoming a huge size_t.
  components = j2k_check_made(new tile_component_state[size_t(std::max(num_components, 1))]);
  for (int c = 0; c < num_components; ++c) {
    precinct_total += components[c].build(this, c);
    max_levels = std::max(max_levels, components[c].coding.levels);
  }
  check_colour_transform();
}

void tile_state::check_colour_transform() {
  if (!ycc) return;
  bool agree = num_components >= 3;
  for (int c = 1; agree && c < 3; ++c) {
    // Only components 0 to 2 have to match, as the transform leaves further ones alone.
    agree = components[c].coding.reversible == components[0].coding.reversible &&
            components[c].sub_sampling.y == components[0].sub_sampling.y &&
            components[c].sub_sampling.x == components[0].sub_sampling.x;
  }
  if (!agree) {
    report_core_error(
        "Illegal colour transform specified when image has insufficient or incompatible colour "
        "components.");
  }
}

// Works out what the decode needs under the state's present limits and sets the packet counters
// back to zero, so it has to run before any packet is read.
void tile_state::apply_restrictions() {
  first_apparent_component = state->first_apparent_component;
  num_apparent_components = state->num_apparent_components;
  // With 12 layers and a limit of 5, 5 layers are in reach; a negative limit counts as 0.
  apparent_layers = std::min(num_layers, std::max(state->max_apparent_layers, 0));
  const RegionDims& roi = state->region;
  const int64_t y = std::max(region.pos.y, roi.pos.y), x = std::max(region.pos.x, roi.pos.x);
  const int64_t end_y =
      std::min(int64_t(region.pos.y) + region.size.y, int64_t(roi.pos.y) + roi.size.y);
  const int64_t end_x =
      std::min(int64_t(region.pos.x) + region.size.x, int64_t(roi.pos.x) + roi.size.x);
  // Where the tile and the region do not overlap, the difference is negative and the size becomes
  // 0.
  apparent_region = {
      {int32_t(y), int32_t(x)},
      {int32_t(std::max<int64_t>(end_y - y, 0)), int32_t(std::max<int64_t>(end_x - x, 0))}};
  packets_in_reach = 0;
  for (int c = 0; c < num_components; ++c) {
    // 40 precincts in reach and 5 apparent layers add 200 packets.
    packets_in_reach += components[c].apply_restrictions() * apparent_layers;
  }
  packets_in_reach_done = 0;
  packets_read = 0;
}

void tile_state::open() {
  if (is_open) report_core_error("You must close a tile before you can re-open it.");
  is_open = true;
  ++state->num_open_tiles;
}

// Gives up the tile's blocks. An unfinished tile stays in being, because its packets must still be
// read through when another tile needs the source.
void tile_state::close() {
  --state->num_open_tiles;
  is_open = false;
  closed = true;
  // No block will be opened any more: what is complete goes now, the rest
  // once its packets are read through, and no body bytes are kept.
  buffer_server* server = state->buffers;
  for_each_live_precinct(*this, [&](precinct* record) {
    // With no block left to open, a precinct can go as soon as its last packet has been read.
    record->blocks_to_open = 0;
    for (uint64_t n = 0; n < record->nodes; ++n) {
      record->storage[n].thrown_away = true;
      record->storage[n].records.release(server);
    }
    if (record->complete) release_precinct(record, server);
  });
  // Deletes this object, so nothing may follow it.
  if (finished) state->destroy_tile(this);
}

// Ends packet reading for good and reports what is lacking. It does not destroy a closed tile: the
// tile may still be in use further up the call chain, so that is left to the callers.
void tile_state::finish() {
  if (state->current_tile == this) state->current_tile = nullptr;
  // The data ended (or a tile-part went missing) before the packets that
  // the decode needs: what follows is decoded from less than was coded.
  // An encoder may also have written fewer packets than the layers: then
  // every tile-part is whole, and the tile is decoded from what they hold.
  if (!finished && (packets_in_reach_done < packets_in_reach || body_cut)) {
    if (complete_as_written()) {
      // The count rises for each such tile, but only the first one is reported.
      if (state->tiles_with_absent_packets++ == 0) {
        report_core_warning("Tile number ", number,
                            " holds fewer packets than its layers call for, though its "
                            "tile-parts are whole: the packets of its later layers are absent, "
                            "and it is decoded from those present.");
      }
    } else {
      note_short();
    }
  }
  finished = true;
  buffer_server* server = state->buffers;
  for_each_live_precinct(*this, [&](precinct* record) {
    // No more packets will come, so each live precinct counts as complete; those with blocks still
    // to open remain until these are done with.
    record->complete = true;
    if (record->blocks_to_open == 0) release_precinct(record, server);
  });
}

void tile_state::note_short() {
  // One tile may be noted from several places, but adds to the count once.
  if (counted_short) return;
  counted_short = true;
  // A stream that holds few of its tiles would repeat this for every tile:
  // the count is told once, when the code-stream closes.
  if (state->short_tiles++ == 0) {
    report_core_warning("The code-stream ends before all packets of tile number ", number,
                        " that are needed could be read; it is truncated or damaged.");
  }
}

bool tile_state::complete_as_written() const {
  // Tile-parts fewer than their SOT markers announce are missing ones, as
  // are those of a code-stream cut where the next SOT should stand; data
  // warned of as damaged is never whole.
  return tpart_whole && !body_cut && state->damage_warnings == 0 && !state->ended_without_eoc &&
         (announced_parts == 0 || parts_read >= announced_parts);
}

// A precinct goes only when no packet is still to come and no block is still to be opened, so this
// may be called after either of them changes.
void tile_state::retire_if_done(precinct* record) {
  if (record->complete && record->blocks_to_open == 0) {
    release_precinct(record, state->buffers);
  }
}

// Reads the precinct's next layer and answers false, with the counters unchanged, when no packet
// could be read. The record may be gone on return, through retire_if_done or finish.
bool tile_state::read_next_packet(precinct* record) {
  if (!read_precinct_packet(*this, *record)) return false;
  ++record->next_layer;
  ++packets_read;
  // Worked out before the record can be released below. next_layer has already moved on, so with 5
  // apparent layers the packets that bring it to 1 through 5 count.
  const bool in_reach = record->inside_region && record->next_layer <= apparent_layers;
  if (record->next_layer >= num_layers) {
    record->complete = true;
    retire_if_done(record);
  }
  // The tile finishes with the last packet it needs, even if further layers or precincts remain
  // unread.
  if (in_reach && ++packets_in_reach_done >= packets_in_reach) finish();
  return true;
}

bool tile_state::packets_pending() const { return !finished && state->current_tile == this; }

// Called before the source moves on to another tile-part, so that this tile keeps the packets that
// would otherwise be passed over.
void tile_state::read_rest_of_tile_part() {
  while (packets_pending()) {
    resolution_state* resolution = nullptr;
    RegionCoords precinct_index;
    precinct_slot* slot = next_to_read(resolution, precinct_index);
    if (!slot) break;
    // A precinct keeps its record between layers, so a new one is built only when its slot holds
    // none.
    precinct* record = slot->live ? slot->live : build_precinct(*resolution, precinct_index);
    if (!read_next_packet(record)) break;
  }
  if (state->current_tile == this) state->current_tile = nullptr;
}

// Finds this tile's next tile-part and answers true with the source at its body. Tile-parts of
// other tiles met on the way are started, skipped or used to create their tiles. Answers false
// when the tile is finished or no further tile-part can be had.
bool tile_state::read_tile_part_header(const sot_fields* pending) {
  if (finished) return false;
  // The caller has already read this tile's SOT, as when create_tile was called from the loop
  // below.
  if (pending) return start_tile_part(*pending);
  for (;;) {
    tile_state* current = state->current_tile;
    if (current && current != this) {
      current->read_rest_of_tile_part();
      // A tile closed earlier was kept only for this reading, and nothing else will destroy it.
      if (current->finished && current->closed) state->destroy_tile(current);
    }
    state->current_tile = nullptr;
    if (state->seek_tile_parts) {
      // With seeking, the tile jumps along its own list of addresses, and the end of the list is
      // the end of its data.
      if (!next_tpart) return false;
      state->move_to_sot(next_tpart->address);
      next_tpart = next_tpart->next;
    }
    sot_fields sot;
    if (!state->read_sot(sot)) return false;
    tile_state* owner = state->tile_refs[sot.tile].tile;
    // Nothing more is wanted from these tiles; the next read_sot passes over the body.
    if (owner == kDiscardedTile || (owner && owner->finished)) {
      state->skip_tile_part();
      continue;
    }
    if (!owner) {
      // Length 0 means that this tile-part runs to the end, so none of the present tile can follow
      // it.
      if (sot.length == 0) {
        // The rest of the code-stream is another tile's: keep its SOT for it.
        state->held_sot = sot;
        state->holds_sot = true;
        return false;
      }
      const int row = sot.tile / state->tile_columns, column = sot.tile % state->tile_columns;
      // The new tile starts this tile-part itself and, if it needs packets, becomes the current
      // tile; the next turn of the loop reads its body before going on.
      if (state->create_tile(row, column, &sot) == kDiscardedTile) state->skip_tile_part();
      continue;
    }
    if (!owner->start_tile_part(sot)) {
      // The data ended inside the header. For this tile the caller is told; another tile is
      // finished here, and destroyed if it is already closed.
      if (owner == this) return false;
      owner->finish();
      if (owner->closed) state->destroy_tile(owner);
      continue;
    }
    if (owner == this) return true;
  }
}

bool tile_state::start_tile_part(const sot_fields& sot) {
  // Parts count from 0, so the number read so far is also the number expected next.
  if (sot.part != parts_read) {
    report_core_error("Missing or out-of-sequence tile-parts for tile number ", number,
                      " in code-stream!");
  }
  // A SOT may leave the total at 0, meaning not told; those that give one have to agree.
  if (sot.parts != 0) {
    if (announced_parts == 0) {
      announced_parts = sot.parts;
    } else if (announced_parts != sot.parts) {
      report_core_error("The number of tile-parts for tile number ", number,
                        " is identified by different non-zero values in different SOT markers "
                        "for the tile!");
    }
  }
  if (announced_parts != 0 && sot.part >= announced_parts) {
    state->warn_of_damage("Tile-part ", sot.part, " of tile number ", number, " lies beyond the ",
                          announced_parts,
                          " tile-parts that its SOT markers announce: the tile's data is "
                          "damaged.");
  }
  // Cleared first, so that a tile-part cut short in its header is never taken for a whole one.
  tpart_whole = false;
  if (!read_tile_part_segments(sot.part)) return false;
  // Must come before plt.start_tpart, which is told whether the packet headers are packed
  // elsewhere.
  take_packed_headers();
  const int64_t end = state->next_sot_address;
  // Keeps packet reading from running into the next tile-part.
  state->in->bound(end < 0 ? kJ2kUnbounded : int(std::min<int64_t>(end, kJ2kUnbounded)));
  const int64_t body = state->in->address();
  // With the next SOT at 1500 and the body at 1100 the length is 400; a header that runs past the
  // end gives 0.
  const int64_t body_length = std::clamp<int64_t>(end - body, 0, kJ2kUnbounded);
  plt.start_tpart(int(body), end < 0 ? 0 : int(body_length), coding(), progressions(),
                  packed_headers != nullptr, end < 0);
  // Counted only once the header is complete.
  ++parts_read;
  state->current_tile = this;
  return true;
}

bool tile_state::read_tile_part_segments(int part) {
  marker_reader& marker = *state->marker;
  for (;;) {
    if (!marker.read(false, false)) {
      // A failed read at the end of the data is truncation and answers false; anywhere else it
      // means that the header is malformed.
      if (!state->in->exhausted()) {
        report_core_error(
            "Found non-marker code while looking for SOD marker to terminate a tile-part "
            "header.  Chances are that a marker segment length field is incorrect!");
      }
      return false;
    }
    const uint16_t code = marker.code();
    if (code == kMarkerSOD) return true;
    if (code == kMarkerPPT) {
      if (state->profile == 0) {
        report_core_warning(
            "Profile violation detected (code-stream is technically illegal).  PPT marker "
            "segments may not appear within a Profile-0 code-stream.  You should set "
            "\"Sprofile\" to 1 or 2.");
        // Leaving profile 0 also keeps the warning from being repeated for later PPT segments.
        state->profile = 3;
      }
      if (!ppt) ppt = j2k_check_made(new packed_header_segments);
      ppt->add(marker);
    } else if (code == kMarkerPLT) {
      plt.add_segment(marker, coding(), progressions());
    } else {
      // Other segments go to the parameter objects under this tile's number, where coding() and
      // progressions() look them up.
      state->siz->dispatch_marker_segment(code, marker.length(), marker.body(), number, part);
    }
  }
}

void tile_state::take_packed_headers() {
  if (!state->ppm_markers && !ppt) return;
  if (state->ppm_markers && ppt)
    report_core_error("Use of both PPM and PPT marker segments is illegal!");
  // One input serves the whole tile, and each tile-part hands its headers over to it.
  if (!packed_headers) packed_headers = j2k_check_made(new packed_header_input(state->buffers));
  if (ppt) {
    ppt->transfer_tpart(packed_headers);
    delete ppt;
    // The next tile-part collects its own PPT segments from scratch, and the destructor finds
    // nothing to delete twice.
    ppt = nullptr;
  } else {
    // Takes the share of this tile-part, which is the next in line because skipped tile-parts use
    // up theirs too.
    state->ppm_markers->transfer_tpart(packed_headers);
  }
}
