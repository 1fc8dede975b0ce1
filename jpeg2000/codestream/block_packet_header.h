// One code-block's share of a packet header: inclusion, missing MSBs, the
// number of new coding passes and the lengths of their codeword segments.
// What is read goes into the block's layer records.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/block_coding_state.h"
#include "jpeg2000/codestream/j2k_header_in.h"

// The header errors, each turned into its message by the packet reader.
struct illegal_inclusion_value {};    // a first inclusion in another layer
struct too_many_missing_msbs {};      // more than 74 missing MSBs
struct unreasonable_header_value {};  // beyond any legal or practical value

// The most missing MSBs any legal code-stream signals.
constexpr int kMaxMissingMsbs = 74;
// Set in a segment's length field of the layer records when another
// segment of the same layer follows.
constexpr uint32_t kMoreSegments = 0x80000000u;

// Mode bits of `Cmodes` that shape the segments.
constexpr uint8_t kModeBypass = 0x01;
constexpr uint8_t kModeTerminateEachPass = 0x04;

// Decodes the block's header bits for `layer` and returns its body bytes in
// this packet (0 when not included). `byte_bound` is what is left of the
// tile-part for the packet's body: no segment, nor the block's packet
// total, may exceed it.
uint32_t decode_block_packet_header(block_coding_state* block, j2k_header_in& in,
                                    buffer_server* server, int layer, uint32_t byte_bound);

// Reads the block's `count` body bytes of this packet from `input` and
// appends them to its layer records (a thrown-away block drops them). A
// short read stops there and answers false; the block's total counts only
// the bytes appended.
bool read_block_body(block_coding_state* block, codestream_input& input, buffer_server* server,
                     uint32_t count);
