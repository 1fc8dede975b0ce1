/*
 * Implements reference-counted character blocks and the string handle that shares them. A
 * StringBlock is one allocation: header, characters and a closing NUL. Copying a StringCore only
 * adds a reference; the writing methods reuse a block that is unshared and large enough, and
 * otherwise fill a new one and Adopt it. Code that writes through GetBuffer finishes with
 * ReleaseBuffer, which records the new length.
 */
#include "base/string_block.h"

#include <algorithm>
#include <cstring>

#include "base/memory_manager.h"

namespace {

// Measures up to the first NUL, never past `limit` characters.
template <typename CharT>
int32_t BoundedLength(const CharT* chars, int32_t limit) {
  int32_t length = 0;
  while (length < limit && chars[length] != 0) ++length;
  return length;
}

// strnlen keeps the same bound: it looks at no more than `limit` bytes.
template <>
int32_t BoundedLength(const char* chars, int32_t limit) {
  return static_cast<int32_t>(strnlen(chars, static_cast<size_t>(limit)));
}

}  // namespace

int32_t CheckedStringLength(int64_t length) {
  if (length < 0 || length > INT32_MAX) FatalOutOfMemory("a string length does not fit in 32 bits");
  return static_cast<int32_t>(length);
}

// The capacity leaves out the closing NUL: for char16_t, capacity 10 takes the header and 22
// bytes. The new block carries one reference, which belongs to the caller.
template <typename CharT>
StringBlock<CharT>* StringBlock<CharT>::Create(int32_t capacity) {
  // Header and capacity + 1 characters, as one 32-bit byte count.
  const uint64_t bytes = sizeof(StringBlock) +
                         sizeof(CharT) * (static_cast<uint64_t>(CheckedStringLength(capacity)) + 1);
  if (bytes > UINT32_MAX) FatalOutOfMemory("a string block does not fit in 32 bits");
  auto* block = static_cast<StringBlock*>(MemAllocOrDie(static_cast<size_t>(bytes)));
  block->ref_count_ = 1;
  block->capacity_ = capacity;
  // Also writes the NUL, so that a new block reads as an empty string.
  block->SetLength(0);
  return block;
}

template <typename CharT>
StringBlock<CharT>* StringBlock<CharT>::Create(const CharT* chars, int32_t length) {
  StringBlock* block = Create(length);
  std::memcpy(block->chars(), chars, sizeof(CharT) * static_cast<size_t>(length));
  block->SetLength(length);
  return block;
}

// The last reference frees the block itself, so a caller must not touch it after giving up its
// own.
template <typename CharT>
void StringBlock<CharT>::Release() {
  if (--ref_count_ < 1) MemFree(this);
}

// The length must not pass the capacity: the NUL goes right behind the text, and there is room for
// just capacity + 1 characters.
template <typename CharT>
void StringBlock<CharT>::SetLength(int32_t length) {
  length_ = length;
  chars()[length] = 0;
}

template <typename CharT>
StringCore<CharT>::StringCore(const StringCore& other) : block_(other.block_) {
  if (block_) block_->Retain();
}

template <typename CharT>
StringCore<CharT>::~StringCore() {
  if (block_) block_->Release();
}

template <typename CharT>
StringCore<CharT>& StringCore<CharT>::operator=(const StringCore& other) {
  if (block_ == other.block_) return *this;
  // Adopt does not raise the count, so the new reference is taken here.
  if (other.block_) other.block_->Retain();
  Adopt(other.block_);
  return *this;
}

template <typename CharT>
StringCore<CharT>& StringCore<CharT>::operator=(StringCore&& other) noexcept {
  // A string moved onto itself must keep its block. Two handles on one block hold two references,
  // so releasing one of them leaves the block alive.
  if (this != &other) {
    Adopt(other.block_);
    other.block_ = nullptr;
  }
  return *this;
}

template <typename CharT>
const CharT* StringCore<CharT>::GetCStr() const {
  static const CharT kEmpty[1] = {0};
  return block_ ? block_->chars() : kEmpty;
}

// Takes over the caller's reference to `block`, which may be null, and gives up the one held so
// far.
template <typename CharT>
void StringCore<CharT>::Adopt(StringBlock<CharT>* block) {
  if (block_) block_->Release();
  block_ = block;
}

template <typename CharT>
void StringCore<CharT>::Empty() {
  Adopt(nullptr);
}

template <typename CharT>
void StringCore<CharT>::CopyBeforeWrite() {
  // The other holders keep the old block unchanged; the copy has just enough capacity for the
  // present text.
  if (block_ && block_->IsShared())
    Adopt(StringBlock<CharT>::Create(block_->chars(), block_->length()));
}

template <typename CharT>
void StringCore<CharT>::AssignCopy(int32_t count, const CharT* source) {
  if (count <= 0) {
    Empty();
    return;
  }
  if (block_ && !block_->IsShared() && block_->capacity() >= count) {
    // memmove, because the source may overlap the text it replaces.
    std::memmove(block_->chars(), source, sizeof(CharT) * static_cast<size_t>(count));
    block_->SetLength(count);
    return;
  }
  // Copy before the old block goes: the source may lie in it.
  Adopt(StringBlock<CharT>::Create(source, count));
}

template <typename CharT>
void StringCore<CharT>::ConcatInPlace(int32_t count, const CharT* source) {
  if (count <= 0 || !source) return;
  if (!block_) {
    Adopt(StringBlock<CharT>::Create(source, count));
    return;
  }
  const int32_t old_length = block_->length();
  const int32_t new_length = CheckedStringLength(int64_t{old_length} + count);
  // With length 5 and capacity 16, adding 4 characters writes them from index 5 on and makes the
  // length 9, with no new block.
  if (!block_->IsShared() && block_->capacity() >= new_length) {
    std::memmove(block_->chars() + old_length, source, sizeof(CharT) * static_cast<size_t>(count));
    block_->SetLength(new_length);
    return;
  }
  StringBlock<CharT>* fresh = StringBlock<CharT>::Create(new_length);
  std::memcpy(fresh->chars(), block_->chars(), sizeof(CharT) * static_cast<size_t>(old_length));
  std::memcpy(fresh->chars() + old_length, source, sizeof(CharT) * static_cast<size_t>(count));
  fresh->SetLength(new_length);
  // Adopted only after both copies, since the source may lie in the old block.
  Adopt(fresh);
}

// Gives a block that is not shared and has room for `minimum` characters, with the present text
// kept. The recorded length does not change until ReleaseBuffer. The result is null when there is
// no block and no room is asked for.
template <typename CharT>
CharT* StringCore<CharT>::GetBuffer(int32_t minimum) {
  minimum = std::max(minimum, 0);
  if (!block_) {
    if (minimum == 0) return nullptr;
    block_ = StringBlock<CharT>::Create(minimum);
    return block_->chars();
  }
  if (!block_->IsShared() && block_->capacity() >= minimum) return block_->chars();
  const int32_t length = block_->length();
  // Never less than the present length, or a small minimum on a shared block would cut the text.
  StringBlock<CharT>* fresh = StringBlock<CharT>::Create(std::max(minimum, length));
  std::memcpy(fresh->chars(), block_->chars(), sizeof(CharT) * static_cast<size_t>(length));
  fresh->SetLength(length);
  Adopt(fresh);
  return block_->chars();
}

// A negative length means that the text ends at its first NUL. Any other is cut to the capacity:
// 12 becomes 8 in a block of capacity 8.
template <typename CharT>
void StringCore<CharT>::ReleaseBuffer(int32_t length) {
  if (!block_) return;
  CopyBeforeWrite();
  // Read after CopyBeforeWrite, which may have put a block of smaller capacity in place.
  const int32_t capacity = block_->capacity();
  SetLengthAfterWrite(length < 0 ? BoundedLength(block_->chars(), capacity)
                                 : std::min(length, capacity));
}

// Needs a block that no other handle shares. Length 0 gives the block up, so an empty result holds
// no memory.
template <typename CharT>
void StringCore<CharT>::SetLengthAfterWrite(int32_t length) {
  if (length == 0) {
    Empty();
    return;
  }
  block_->SetLength(length);
}

// The member definitions above are visible only here, so both character types are instantiated
// explicitly.
template class StringBlock<char>;
template class StringBlock<char16_t>;
template class StringCore<char>;
template class StringCore<char16_t>;
