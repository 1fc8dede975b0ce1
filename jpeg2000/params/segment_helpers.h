// What the marker-segment classes share: component index fields, the
// profile warning of tile headers, and exact powers of 2.
#pragma once

#include <cstdint>

class j2k_params;

// The exponent e with 2^e = value, or -1 when value is no power of 2.
int exact_log2(int value);

// The SIZ "Sprofile" of the code-stream `object` belongs to, 2 when absent.
int code_stream_profile(j2k_params* object);

// The component index field of a COC, QCC or RGN body (at least 2 bytes):
// one byte, or two when the code-stream has more than 256 components.
int read_component_field(const uint8_t* body, int num_components);

// accepts_marker_segment of a class whose segment `general_code` addresses
// all components and whose `component_code` (at least 2 bytes) one of them.
bool accepts_general_or_component(j2k_params* cluster, uint16_t code, int length,
                                  const uint8_t* body, uint16_t general_code,
                                  uint16_t component_code, int& component_index);

// Warns when a tile-header object of a Profile-0 code-stream takes
// `segments` (such as "COD/COC"), which that profile keeps to the main header.
void warn_profile_violation_in_tile(j2k_params* object, const char* segments);
