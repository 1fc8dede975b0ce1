/*
 * Allocates each pool block in one piece, link word and nodes together, and pushes it onto a
 * singly linked chain that is freed as a whole.
 */
#include "base/plex.h"

#include "base/container_size.h"
#include "base/memory_manager.h"

Plex* Plex::Create(Plex*& chain, int32_t count, int32_t node_size) {
  const int32_t bytes = CheckedSize(int64_t{CheckedSize(count, node_size)} + int64_t{sizeof(Plex)});
  Plex* block = static_cast<Plex*>(MemAllocOrDie(bytes));
  block->next = chain;
  chain = block;
  return block;
}

void Plex::FreeDataChain(Plex* block) {
  while (block) {
    // Read before the block that holds the link is freed.
    Plex* next = block->next;
    MemFree(block);
    block = next;
  }
}
