// Node-pool block of the lists and hash maps: one link word (the next block
// of the owner's chain) followed by room for a count of fixed-size nodes.
#pragma once

#include <cstdint>

struct Plex {
  Plex* next;

  // Allocates a block for `count` nodes of `node_size` bytes and links it at
  // the head of `chain`.
  static Plex* Create(Plex*& chain, int32_t count, int32_t node_size);
  // Frees `block` and every block after it in its chain.
  static void FreeDataChain(Plex* block);

  // The nodes follow the link word and keep its pointer alignment.
  void* data() { return this + 1; }
};
