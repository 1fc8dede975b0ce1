// Doubly linked list of pointers (not owned) with pooled nodes. A node
// pointer is the position handed to callers.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "base/node_pool.h"

class PtrList : public ManagedObject {
 public:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    void* data = nullptr;
  };

  explicit PtrList(int32_t nodes_per_block);
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;

  Node* AddTail(void* data);
  Node* AddHead(void* data);
  // Links a new node after `position` (it becomes the tail when `position`
  // was); a null position appends.
  Node* InsertAfter(Node* position, void* data);
  // Forgets every node and frees the node blocks.
  void RemoveAll();

  Node* GetHeadPosition() const { return head_; }
  Node* GetTailPosition() const { return tail_; }
  int32_t GetCount() const { return count_; }

 private:
  Node* NewNode(Node* prev, Node* next, void* data);

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int32_t count_ = 0;
  NodePool<Node> pool_;
};
