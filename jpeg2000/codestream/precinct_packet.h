// Reads a precinct's next packet from its tile's current tile-part: an SOP
// marker where the tile uses them, the packet header (from the code-stream
// or from packed PPM/PPT headers), an EPH marker where the tile uses them,
// and the body, whose bytes go to the precinct's code-blocks.
#pragma once

struct precinct;
struct tile_state;

// True when a packet (possibly empty) was read; false when the tile-part
// ended (an SOT, or its last byte) or the data ran out (the tile is then
// finished). A precinct passed by address is read where the input was
// confined to its packets: there the end of the data ends the precinct
// alone, which reads nothing more.
bool read_precinct_packet(tile_state& tile, precinct& record);
