/*
 * Keeps a doubly linked list whose nodes come from a pool. NewNode counts a node and fills in its
 * own links; the inserting method then mends the neighbours' links and head_ or tail_.
 */
#include "base/ptr_list.h"

#include "base/container_size.h"

PtrList::PtrList(int32_t nodes_per_block) : pool_(nodes_per_block) {}

PtrList::Node* PtrList::NewNode(Node* prev, Node* next, void* data) {
  // Added in 64 bits, so that the sum cannot overflow before CheckedSize sees it.
  count_ = CheckedSize(int64_t{count_} + 1);
  Node* node = pool_.Take();
  node->prev = prev;
  node->next = next;
  node->data = data;
  return node;
}

PtrList::Node* PtrList::AddTail(void* data) {
  Node* node = NewNode(tail_, nullptr, data);
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  return node;
}

PtrList::Node* PtrList::AddHead(void* data) {
  Node* node = NewNode(nullptr, head_, data);
  if (head_)
    head_->prev = node;
  else
    tail_ = node;
  head_ = node;
  return node;
}

PtrList::Node* PtrList::InsertAfter(Node* position, void* data) {
  if (!position) return AddTail(data);
  Node* node = NewNode(position, position->next, data);
  if (position->next)
    position->next->prev = node;
  else
    tail_ = node;
  // Set last, because the steps above still need the old successor.
  position->next = node;
  return node;
}

void PtrList::RemoveAll() {
  // The nodes live in the pool's blocks, so none is freed singly.
  head_ = tail_ = nullptr;
  count_ = 0;
  pool_.FreeAll();
}
