// The shared, reference-counted character block behind ByteString and
// WideString, and the copy-on-write steps both kinds use on it.
#pragma once

#include <cstddef>
#include <cstdint>

// Ends the process when a string length leaves 0..INT32_MAX: lengths come from
// arithmetic on other lengths, and a wrapped one would mean a short block.
int32_t CheckedStringLength(int64_t length);

// One allocation: count, length and capacity (32-bit each), then capacity + 1
// characters; the character at index length is always NUL.
template <typename CharT>
class StringBlock {
 public:
  // A fresh block with count 1, length 0 and an empty text.
  static StringBlock* Create(int32_t capacity);
  // A fresh block of capacity `length` holding a copy of the characters.
  static StringBlock* Create(const CharT* chars, int32_t length);

  void Retain() { ++ref_count_; }
  // Drops one reference; frees the block when none is left.
  void Release();
  bool IsShared() const { return ref_count_ > 1; }

  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }
  CharT* chars() { return reinterpret_cast<CharT*>(this + 1); }
  const CharT* chars() const { return reinterpret_cast<const CharT*>(this + 1); }
  // Sets the length and stores the NUL after it (length <= capacity).
  void SetLength(int32_t length);

 private:
  StringBlock() = default;

  int32_t ref_count_;
  int32_t length_;
  int32_t capacity_;
};

// A string of one kind: a single pointer to a StringBlock, null for the empty
// string. A block whose count is above 1 is never written; every change first
// takes a private block.
template <typename CharT>
class StringCore {
 public:
  StringCore() = default;
  StringCore(const StringCore& other);
  StringCore(StringCore&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  ~StringCore();
  StringCore& operator=(const StringCore& other);
  StringCore& operator=(StringCore&& other) noexcept;

  int32_t GetLength() const { return block_ ? block_->length() : 0; }
  bool IsEmpty() const { return !block_; }
  // The NUL-terminated text; a static empty text when the string is empty.
  const CharT* GetCStr() const;

  // A writable pointer to at least `minimum` characters after the current
  // text's start; null for an empty string asked for 0.
  CharT* GetBuffer(int32_t minimum);
  // Ends direct writing: a negative length measures up to the first NUL
  // within the capacity; a length of 0 (measured or given) empties the string.
  void ReleaseBuffer(int32_t length = -1);
  // Drops the block; the string becomes empty.
  void Empty();

 protected:
  StringBlock<CharT>* block() const { return block_; }
  // Takes ownership of a fresh block (or null), dropping the current one.
  void Adopt(StringBlock<CharT>* block);

  // A shared block is copied (capacity = length) before a change.
  void CopyBeforeWrite();
  // Replaces the text with `count` characters; the source may lie in the
  // string's own block.
  void AssignCopy(int32_t count, const CharT* source);
  // Appends `count` characters: in place when an unshared block has room,
  // else into a fresh block of exactly the new length.
  void ConcatInPlace(int32_t count, const CharT* source);
  // Sets a new length after an in-place change; 0 leaves the string empty.
  void SetLengthAfterWrite(int32_t length);

 private:
  StringBlock<CharT>* block_ = nullptr;
};

extern template class StringBlock<char>;
extern template class StringBlock<char16_t>;
extern template class StringCore<char>;
extern template class StringCore<char16_t>;
