// Free list of fixed-size nodes over a chain of Plex blocks, shared by the
// list and the chained maps. Insertions allocate only once per block.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>

#include "base/plex.h"

// Node must be default-constructible with a `next` pointer; nodes on the
// free list are default-constructed and chained through it.
template <typename Node>
class NodePool {
 public:
  explicit NodePool(int32_t nodes_per_block) : nodes_per_block_(nodes_per_block) {
    assert(nodes_per_block > 0);
  }
  ~NodePool() { FreeAll(); }
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // A default-constructed node.
  Node* Take() {
    if (!free_nodes_) AddBlock();
    Node* node = free_nodes_;
    free_nodes_ = node->next;
    node->next = nullptr;
    return node;
  }

  // Puts a node back; the owner has already reset it to its default state.
  void Give(Node* node) {
    node->next = free_nodes_;
    free_nodes_ = node;
  }

  // Frees every block; nodes still in use must hold nothing to release.
  void FreeAll() {
    Plex::FreeDataChain(blocks_);
    blocks_ = nullptr;
    free_nodes_ = nullptr;
  }

 private:
  // The block's nodes go on the free list last to first, so its first node is
  // handed out first.
  void AddBlock() {
    Plex* block = Plex::Create(blocks_, nodes_per_block_, sizeof(Node));
    Node* nodes = static_cast<Node*>(block->data());
    for (int32_t i = nodes_per_block_ - 1; i >= 0; --i) {
      Node* node = new (&nodes[i]) Node();
      node->next = free_nodes_;
      free_nodes_ = node;
    }
  }

  Node* free_nodes_ = nullptr;
  Plex* blocks_ = nullptr;
  int32_t nodes_per_block_;
};
