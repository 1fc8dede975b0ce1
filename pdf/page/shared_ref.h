// Holder of a shared, reference-counted block, written copy-on-write: many
// page objects and interpreter states hold one block, and whoever wants to
// change it first makes it private (GetModify). A null holder means the
// block's defaults.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

template <typename Value>
class SharedRef {
 public:
  SharedRef() = default;
  SharedRef(const SharedRef& other) : block_(other.block_) {
    if (block_) ++block_->ref_count;
  }
  SharedRef& operator=(const SharedRef& other) {
    if (other.block_) ++other.block_->ref_count;
    Release();
    block_ = other.block_;
    return *this;
  }
  ~SharedRef() { Release(); }

  bool IsNull() const { return !block_; }
  const Value* GetObject() const { return block_ ? &block_->value : nullptr; }
  // Holders that share a block compare equal.
  bool operator==(const SharedRef& other) const { return block_ == other.block_; }
  bool operator!=(const SharedRef& other) const { return block_ != other.block_; }
  int32_t RefCount() const { return block_ ? block_->ref_count : 0; }

  // The block, made private first: a default one when there is none, a copy
  // when others share it.
  Value* GetModify() {
    if (!block_) {
      block_ = NewBlock();
    } else if (block_->ref_count > 1) {
      Block* copy = NewBlock(block_->value);
      --block_->ref_count;
      block_ = copy;
    }
    return &block_->value;
  }
  // The block as it is, even while shared, for data its sharers only append
  // to; null when there is none.
  Value* GetShared() { return block_ ? &block_->value : nullptr; }
  void Release() {
    if (block_ && --block_->ref_count < 1) delete block_;
    block_ = nullptr;
  }

 private:
  // The count follows the value, as the last field of the block.
  struct Block : ManagedObject {
    template <typename... Args>
    explicit Block(Args&&... args) : value(static_cast<Args&&>(args)...) {}
    Value value;
    int32_t ref_count = 1;
  };

  template <typename... Args>
  static Block* NewBlock(Args&&... args) {
    Block* block = new Block(static_cast<Args&&>(args)...);
    if (!block) FatalOutOfMemory("shared state block");
    return block;
  }

  Block* block_ = nullptr;
};
