// Tile-part lengths from the TLM segments of the main header, turned into
// the start address of every tile-part of every tile so that a seekable
// source can reach a tile without reading the ones before it.
#pragma once

#include "base/memory_manager.h"
#include "jpeg2000/codestream/segment_list.h"
#include "jpeg2000/codestream/tile_ref.h"

class tlm_index : public ManagedObject {
 public:
  tlm_index() = default;
  tlm_index(const tlm_index&) = delete;
  tlm_index& operator=(const tlm_index&) = delete;
  ~tlm_index();

  void add_segment(const marker_reader& reader);
  // Appends the address of every tile-part the segments describe to its
  // tile's reference, the first tile-part starting at `first_tpart_address`.
  void translate(int first_tpart_address, int tile_count, tile_ref* refs);
  void add_address(tile_ref* ref, int address);
  bool translated() const { return translated_; }

 private:
  struct node_block;
  // False when an illegal length ends translation.
  bool translate_segment(const segment_record& record, int64_t& address, int& tile, int tile_count,
                         tile_ref* refs);

  segment_list segments_;
  node_block* blocks_ = nullptr;
  tpart_address* free_nodes_ = nullptr;
  bool translated_ = false;
};
