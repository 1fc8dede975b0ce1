// The code-stream state's entry for one tile: the tile-part start addresses
// known from TLM segments, and the tile object.
#pragma once

#include <cstdint>

struct tile_state;

struct tpart_address {
  int32_t address;
  tpart_address* next;
};

struct tile_ref {
  tpart_address* first;
  tpart_address* last;  // 0 once the addresses are complete
  // 0 while no tile object exists, kDiscardedTile once the tile is dropped.
  tile_state* tile;
};

inline tile_state* const kDiscardedTile = reinterpret_cast<tile_state*>(~uintptr_t(0));
