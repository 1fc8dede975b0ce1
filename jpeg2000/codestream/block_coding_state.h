// What the packet headers have said of one code-block so far. The same
// record serves as a node of the precinct's inclusion and missing-MSB tag
// trees; interior nodes use only the parent link and the tree fields.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/layer_records.h"

struct tag_tree_value {
  int32_t value = 0;   // the value, or its lower bound while still open
  bool known = false;  // the value is fixed
};

struct block_coding_state {
  block_coding_state* parent = nullptr;
  tag_tree_value inclusion;
  tag_tree_value missing_msbs;
  int lblock = 0;  // 0 until the block is first included
  uint8_t modes = 0;
  // Parsed but never decoded: the block lies outside the decoded region.
  bool thrown_away = false;
  bool opened = false;  // handed to the block decoder once already
  int32_t passes_so_far = 0;
  uint32_t total_bytes = 0;  // body bytes actually appended
  layer_records records;
};

// Nodes of a tag tree over rows × columns leaves: the leaves, then each
// coarser level of ceil(rows / 2) × ceil(columns / 2) nodes up to one root.
uint64_t tag_tree_node_count(int64_t rows, int64_t columns);

// Lays the tree out in `storage` (tag_tree_node_count nodes), leaves first in
// raster order, each level zeroed and linked to its parents; the root has
// none.
void build_tag_tree(int64_t rows, int64_t columns, block_coding_state* storage);
