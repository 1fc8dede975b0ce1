/*
 * Sizes and lays out the tag trees that the packet header decoder climbs through parent links.
 * Counting and layout round halves up alike, so storage of the counted size is filled exactly; an
 * empty grid counts 0 and is left untouched.
 */
#include "jpeg2000/codestream/block_coding_state.h"

// 3 × 5 leaves give 15 + 2 × 3 + 1 × 2 + 1 × 1 = 24 nodes.
uint64_t tag_tree_node_count(int64_t rows, int64_t columns) {
  if (rows <= 0 || columns <= 0) return 0;
  uint64_t count = uint64_t(rows) * uint64_t(columns);
  while (rows > 1 || columns > 1) {
    rows = (rows + 1) / 2;
    columns = (columns + 1) / 2;
    count += uint64_t(rows) * uint64_t(columns);
  }
  return count;
}

void build_tag_tree(int64_t rows, int64_t columns, block_coding_state* storage) {
  if (rows <= 0 || columns <= 0) return;
  block_coding_state* level = storage;
  while (true) {
    for (int64_t n = 0; n < rows * columns; ++n) level[n] = block_coding_state{};
    if (rows == 1 && columns == 1) return;
    const int64_t parent_rows = (rows + 1) / 2;
    const int64_t parent_columns = (columns + 1) / 2;
    block_coding_state* parents = level + rows * columns;
    for (int64_t r = 0; r < rows; ++r) {
      for (int64_t c = 0; c < columns; ++c) {
        level[r * columns + c].parent = &parents[(r / 2) * parent_columns + c / 2];
      }
    }
    level = parents;
    rows = parent_rows;
    columns = parent_columns;
  }
}
