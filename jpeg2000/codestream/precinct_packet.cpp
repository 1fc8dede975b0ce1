#include "jpeg2000/codestream/precinct_packet.h"

#include <algorithm>
#include <climits>

#include "jpeg2000/codestream/block_packet_header.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/packed_header_input.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/resolution_partition.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "platform/core/byte_order.h"

namespace {

[[noreturn]] void report_marker_in_packet(uint16_t code, const char* where) {
  core_error error;
  error << "Illegal marker code, ";
  write_marker_name(code, error);
  error << ", found while reading packet " << where
        << ".  Try re-opening the image with the resilient mode enabled.";
  error.end();
}

// Calls `visit(block)` on every block of the precinct, band by band,
// each in raster order.
template <typename Visit>
void for_each_block(precinct& record, Visit visit) {
  const resolution_state& resolution = *record.resolution;
  for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
    const precinct_band& band = record.bands[b];
    const int64_t count = int64_t(band.blocks.size.y) * band.blocks.size.x;
    for (int64_t n = 0; n < count; ++n) visit(band.nodes[n]);
  }
}

int64_t block_count(const precinct& record) {
  int64_t count = 0;
  const resolution_state& resolution = *record.resolution;
  for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
    count += int64_t(record.bands[b].blocks.size.y) * record.bands[b].blocks.size.x;
  }
  return count;
}

// Handles a marker met where a packet should start; false when it ends the
// tile-part or the data. A precinct read at its address is out of sequence:
// its SOP numbers are not compared.
bool read_packet_marker(tile_state& tile, bool addressed) {
  codestream_state& state = *tile.state;
  marker_reader& marker = *state.marker;
  if (!marker.read(true, false)) return false;  // an EOC, or the data's end
  const uint16_t code = marker.code();
  if (code == kMarkerSOP && tile.use_sop) {
    if (addressed) return true;
    const int found = LoadBigEndian16(marker.body());
    const int expected = int(tile.packets_read % 65536);
    if (found != expected) {
      report_core_error(
          "Out-of-sequence SOP marker found while attempting to read a packet from the "
          "code-stream!\n",
          "\tFound sequence number ", found, ", but expected ", expected, ".\n",
          "Use the resilient option if you would like to try to recover from this error.");
    }
    return true;
  }
  core_error error;
  error << "Illegal marker code found while attempting to read a packet from the code-stream!\n"
        << "\tIllegal marker code is ";
  write_marker_name(code, error);
  error << ".\n"
        << "Use the resilient option if you would like to try to recover from this error.";
  error.end();
}

// Looks at the next two bytes without taking them: the usual packet starts
// with data, so no exception is thrown on the normal path.
uint16_t peek_marker(codestream_input& in) {
  uint8_t first = 0, second = 0;
  if (!in.get(first)) return 0;
  if (first != 0xFF || !in.get(second)) {
    in.putback(first);
    return 0;
  }
  in.putback(second);
  in.putback(first);
  return second >= 0x90 ? uint16_t(0xFF00 | second) : 0;
}

// True when another byte waits in the input.
bool holds_more(codestream_input& in) {
  uint8_t byte = 0;
  if (!in.get(byte)) return false;
  in.putback(byte);
  return true;
}

// A marker that cannot start a packet, and whose segment could not be read
// either, stands in the packet data: the data is damaged.
void warn_of_marker_in_packets(tile_state& tile, uint16_t code) {
  core_warning warning;
  warning << "Marker code ";
  write_marker_name(code, warning);
  warning << " stands where a packet of tile number " << tile.number
          << " should start: the tile's data is damaged.";
  warning.end();
  ++tile.state->damage_warnings;
}

// The data ran out: the tile-part ended at its bound, or the code-stream
// ended and so did the tile. A precinct read at its address ends alone.
bool data_ended(tile_state& tile, precinct& record) {
  if (record.slot->addressed()) {
    record.packets_read = -1;
    return false;
  }
  source_input& in = *tile.state->in;
  if (in.at_limit()) {
    tile.state->current_tile = nullptr;
    // Read to its declared end, the tile-part is whole when the next SOT
    // or the EOC stands right after it.
    in.bound(kJ2kUnbounded);
    const uint16_t next = peek_marker(in);
    tile.tpart_whole = next == kMarkerSOT || next == kMarkerEOC;
  } else {
    tile.finish();
  }
  return false;
}

}  // namespace

bool read_precinct_packet(tile_state& tile, precinct& record) {
  if (record.packets_read < 0) return false;
  codestream_state& state = *tile.state;
  source_input& in = *state.in;
  const bool addressed = record.slot->addressed();
  const uint16_t marker = peek_marker(in);
  if (marker == kMarkerSOT) {
    if (addressed) return data_ended(tile, record);
    state.on_sot = true;
    state.current_tile = nullptr;
    return false;
  }
  // Packed headers of empty packets may outlast the bodies: the data's end
  // matters only once a header asks for body bytes.
  const bool headers_left = tile.packed_headers && holds_more(*tile.packed_headers);
  bool data_left = true;
  if (marker == kMarkerEOC && headers_left) {
    data_left = false;
  } else if (marker && !read_packet_marker(tile, addressed)) {
    if (marker != kMarkerEOC) {
      warn_of_marker_in_packets(tile, marker);
    } else if (!addressed && state.next_sot_address < 0) {
      // The last tile-part runs to the end, which it reached between packets.
      tile.tpart_whole = true;
    }
    return data_ended(tile, record);
  }
  if (in.exhausted()) {
    if (!headers_left) return data_ended(tile, record);
    data_left = false;
  }

  codestream_input* header_source = tile.packed_headers;
  if (!header_source) header_source = &in;
  const int64_t blocks = block_count(record);
  state.packet_bytes.grow(uint64_t(blocks > 0 ? blocks : 1), false);
  uint32_t* bytes = state.packet_bytes.data();
  uint64_t total = 0;
  j2k_header_in header(header_source);
  header.start();
  in.enable_exclusion(false);
  // The body cannot outrun the tile-part (or the code-stream's end).
  const uint32_t byte_bound =
      uint32_t(std::clamp<int64_t>(int64_t(in.limit()) - in.address(), 0, INT32_MAX));
  try {
    if (header.get_bit()) {
      int64_t n = 0;
      for_each_block(record, [&](block_coding_state& block) {
        bytes[n] = decode_block_packet_header(&block, header, state.buffers, record.packets_read,
                                              byte_bound);
        total += bytes[n++];
        if (total > byte_bound) throw unreasonable_header_value{};
      });
    }
    header.finish();
    if (tile.use_eph) {
      uint8_t pair[2] = {};
      if (!header_source->get(pair[0]) || !header_source->get(pair[1])) throw header_source_dry{};
      const uint16_t code = LoadBigEndian16(pair);
      if (code != kMarkerEPH) {
        core_error error;
        error << "Expected to find EPH marker following packet header.  Found ";
        write_marker_name(code, error);
        error << " instead.";
        error.end();
      }
    }
  } catch (header_source_dry&) {
    in.disable_exclusion();
    if (tile.packed_headers) {
      report_core_error(
          "Exhausted PPM/PPT marker segment data while attempting to parse a packet header!");
    }
    if (addressed) return data_ended(tile, record);
    tile.finish();
    return false;
  } catch (illegal_inclusion_value&) {
    report_core_error(
        "Illegal inclusion tag tree encountered while decoding a packet header.  This problem "
        "can arise if empty packets are used (i.e., packets whose first header bit is 0) and the "
        "value coded by the inclusion tag tree in a subsequent packet is not exactly equal to "
        "the index of the quality layer in which each code-block makes its first contribution.  "
        "Such an error may arise from a mis-interpretation of the standard.  The problem may "
        "also occur as a result of a corrupted code-stream.  Try re-opening the image with the "
        "resilient mode enabled.");
  } catch (too_many_missing_msbs&) {
    report_core_error(
        "Illegal number of missing MSB's signalled in corrupted tag tree.  The value may not "
        "exceed 74 in any practical code-stream or any legal code-stream which is consistent "
        "with profile 0 or profile 1.  Try re-opening the image with the resilient mode "
        "enabled.");
  } catch (unreasonable_header_value&) {
    report_core_error(
        "Packet header contains a representation which is not strictly illegal, but "
        "unreasonably large so that it exceeds the dynamic range available for our internal "
        "representation!  The problem is most likely due to a corrupt or incorrectly "
        "constructed code-stream.  Try re-opening the image with the resilient mode enabled.");
  } catch (uint16_t code) {
    report_marker_in_packet(code, "header");
  }
  if (total > 0 && !data_left) {
    in.disable_exclusion();
    tile.body_cut = true;
    return data_ended(tile, record);
  }
  if (total > 0) {
    in.enable_exclusion(false);
    try {
      int64_t n = 0;
      for_each_block(record, [&](block_coding_state& block) {
        if (!read_block_body(&block, in, state.buffers, bytes[n++])) tile.body_cut = true;
      });
    } catch (uint16_t code) {
      report_marker_in_packet(code, "body");
    }
  }
  in.disable_exclusion();
  ++record.packets_read;
  return true;
}
