// Packet lengths from the PLT segments of a tile's tile-part headers,
// summed per precinct (all packets of a precinct follow one another) and
// handed out as precinct addresses in sequence. Whenever the lengths cannot
// be trusted to describe the precincts in order, the index gives PLT up and
// answers 0 from then on; the tile then reads on in sequence from the
// address where the next precinct starts.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/buffer_server.h"

class j2k_params;
class marker_reader;

class plt_index {
 public:
  // In use only with a buffer server for the re-coded precinct lengths.
  explicit plt_index(buffer_server* server) : server_(server) {}
  ~plt_index() { give_up(); }
  plt_index(const plt_index&) = delete;
  plt_index& operator=(const plt_index&) = delete;

  // One PLT segment of a tile-part header.
  void add_segment(const marker_reader& reader, j2k_params* cod, j2k_params* poc);
  // A tile-part body begins; `to_end` for one whose length is not known.
  // `packed_headers` when the packet headers come from PPM or PPT. A known
  // length that the lengths so far do not add up to exactly gives PLT up:
  // lengths that disagree with the body place no precinct.
  void start_tpart(int body_address, int body_length, j2k_params* cod, j2k_params* poc,
                   bool packed_headers, bool to_end);
  // The next precinct's address; 0 when PLT is not in use, -1 when the
  // tile-part holds no further precinct.
  int next_address();

  bool in_use() const { return server_ != nullptr; }
  // Where the next precinct in sequence starts; right after next_address,
  // where the precinct handed out ends.
  int64_t resume_address() const { return next_precinct_; }

 private:
  // Whether the layer count is the one fixed by the first segment and every
  // precinct's packets are known to be contiguous.
  bool sequence_usable(j2k_params* cod, j2k_params* poc);
  // Returns every buffer and stops using PLT for the tile.
  void give_up();
  void append_length(uint64_t length);
  uint64_t take_length();
  void write_byte(uint8_t byte);
  uint8_t read_byte();

  buffer_server* server_;
  j2k_buffer* reading_ = nullptr;
  j2k_buffer* writing_ = nullptr;
  int read_offset_ = 0;
  int write_offset_ = 0;
  int64_t lengths_available_ = 0;
  int64_t bytes_described_ = 0;  // by the lengths available
  int64_t next_precinct_ = 0;
  int64_t bytes_left_ = 0;
  bool to_end_ = false;
  int layers_ = 0;
  bool started_ = false;
  uint8_t expected_zplt_ = 0;
  uint64_t precinct_sum_ = 0;
  int packets_left_ = 0;
};
