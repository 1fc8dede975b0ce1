// A tile's side of PLT precinct addresses: in sequence, a precinct whose
// address is known is passed without reading its packets; when one of its
// blocks is opened, its packets are read at that address, and the input
// goes back to where the sequence stands.
#include <algorithm>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/packet_sequencer.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/precinct_packet.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/codestream/tile_state.h"

precinct_slot* tile_state::next_to_read(resolution_state*& resolution, RegionCoords& index) {
  for (;;) {
    precinct_slot* slot = sequencer->next(resolution, index);
    // A precinct with packets read in sequence goes on in sequence.
    if (!slot || !plt.in_use() || (slot->live && slot->live->next_layer > 0)) return slot;
    const int address = plt.next_address();
    if (address < 0) return nullptr;  // the tile-part holds no more
    if (address == 0) {
      // PLT was given up just now: the sequence goes on from where this
      // precinct starts.
      source_input& in = *state->in;
      in.seek(int(std::min<int64_t>(plt.resume_address(), in.limit())));
      return slot;
    }
    pass_by_address(*slot, *resolution, index, address);
    if (finished) return nullptr;
  }
}

void tile_state::pass_by_address(precinct_slot& slot, const resolution_state& resolution,
                                 RegionCoords index, int address) {
  slot.address = address;
  slot.length = int32_t(std::min<int64_t>(plt.resume_address() - address, INT32_MAX));
  // Its packets count in the sequence, for the SOP numbers that follow.
  packets_read += num_layers;
  bool in_reach = false;
  if (precinct* record = slot.live) {
    record->next_layer = num_layers;
    record->complete = true;
    in_reach = record->inside_region;
    retire_if_done(record);
  } else {
    slot.released = true;
    in_reach = precinct_in_reach(resolution, index);
  }
  if (in_reach) {
    packets_in_reach_done += apparent_layers;
    if (packets_in_reach_done >= packets_in_reach) finish();
  }
}

void tile_state::read_at_address(precinct* record) {
  source_input& in = *state->in;
  const input_place back = in.place();
  const precinct_slot& slot = *record->slot;
  in.confine(slot.address, int(std::min<int64_t>(int64_t(slot.address) + slot.length, INT32_MAX)));
  while (record->packets_read >= 0 && record->packets_read < record->layers_needed) {
    if (!read_precinct_packet(*this, *record)) record->packets_read = -1;
  }
  // The length that PLT gave holds every packet: one that could not be read
  // there (a marker or the data's end in its way) is damage.
  if (record->packets_read < 0) note_short();
  in.return_to(back);
}
