// Code-streams whose packet headers an encoder's SOP/EPH stream is
// rewritten to carry in PPM or PPT marker segments.
#pragma once

#include <string>

namespace kqtest {

enum class Packed { ppm, ppt, both };

// Moves every packet header (with its EPH) of a one-tile-part `-SOP -EPH`
// stream into PPM or PPT segments. With `keep_sop` the SOP markers stay
// before the bodies and the tile-part runs to the end (Psot 0); without,
// the bodies follow one another and Psot counts the tile-part, so that the
// data ends where the last non-empty body does.
std::string MovePacketHeaders(const std::string& codestream, Packed where, bool keep_sop = true);

}  // namespace kqtest
