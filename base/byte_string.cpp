/*
 * Builds, joins, cuts, searches and edits byte strings whose copies share one block. Constructors
 * and Load put their text in a fresh block and install it with Adopt; appending goes through
 * ConcatInPlace. An edit writes only into a block this string holds alone, after CopyBeforeWrite
 * or a check of IsShared, or else builds a new one, so strings sharing the old block keep their
 * text.
 */
#include "base/byte_string.h"

#include <algorithm>
#include <cstring>

#include "base/binary_buf.h"

namespace {

char LowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

ByteString::ByteString(const char* chars, int32_t length) {
  if (!chars) return;
  if (length < 0) length = CheckedStringLength(static_cast<int64_t>(std::strlen(chars)));
  if (length > 0) Adopt(StringBlock<char>::Create(chars, length));
}

ByteString::ByteString(const uint8_t* bytes, int32_t length) {
  if (bytes && length > 0)
    Adopt(StringBlock<char>::Create(reinterpret_cast<const char*>(bytes), length));
}

ByteString::ByteString(char ch) { Adopt(StringBlock<char>::Create(&ch, 1)); }

ByteString::ByteString(ByteStringView view) : ByteString(view.GetPtr(), view.GetLength()) {}

ByteString::ByteString(ByteStringView first, ByteStringView second) {
  // The sum is taken in 64 bits, so two long views cannot wrap to a small length before the check
  // sees it.
  const int32_t length = CheckedStringLength(int64_t{first.GetLength()} + second.GetLength());
  if (length == 0) return;
  StringBlock<char>* block = StringBlock<char>::Create(length);
  // An empty view holds a null pointer, which memcpy must not be given even for 0 bytes.
  if (!first.IsEmpty()) std::memcpy(block->chars(), first.GetPtr(), first.GetLength());
  if (!second.IsEmpty())
    std::memcpy(block->chars() + first.GetLength(), second.GetPtr(), second.GetLength());
  block->SetLength(length);
  Adopt(block);
}

ByteString& ByteString::operator=(const char* chars) { return *this = ByteStringView(chars); }

ByteString& ByteString::operator=(ByteStringView view) {
  AssignCopy(view.GetLength(), view.GetChars());
  return *this;
}

ByteString& ByteString::operator=(const BinaryBuf& buffer) {
  Load(buffer.GetBuffer(), buffer.GetSize());
  return *this;
}

void ByteString::Load(const uint8_t* bytes, int32_t length) {
  // The copy is made before the old block goes: the bytes may lie in it.
  Adopt(bytes && length > 0
            ? StringBlock<char>::Create(reinterpret_cast<const char*>(bytes), length)
            : nullptr);
}

ByteString& ByteString::operator+=(const char* chars) {
  if (chars) ConcatInPlace(CheckedStringLength(static_cast<int64_t>(std::strlen(chars))), chars);
  return *this;
}

ByteString& ByteString::operator+=(char ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

ByteString& ByteString::operator+=(const ByteString& other) {
  ConcatInPlace(other.GetLength(), other.GetCStr());
  return *this;
}

ByteString ByteString::Mid(int32_t start, int32_t count) const {
  const int32_t length = GetLength();
  start = std::clamp(start, 0, length);
  // The 64-bit sum lets a caller pass a huge count to mean the rest of the text. With length 10,
  // start 8 and count 5, the end is min(13, 10) = 10 and two bytes remain.
  const int64_t end = std::min<int64_t>(int64_t{start} + std::max(count, 0), length);
  count = static_cast<int32_t>(end - start);
  // A count equal to the length is possible only from start 0, so this is the whole text and no
  // copy is needed.
  if (count == length) return *this;
  return ByteString(GetCStr() + start, count);
}

ByteString ByteString::Mid(int32_t start) const { return Mid(start, GetLength()); }

ByteString ByteString::Left(int32_t count) const { return Mid(0, count); }

ByteString ByteString::Right(int32_t count) const {
  // Clamping first keeps the start below from going negative: Right(20) of a 5-byte text becomes
  // Mid(0, 5).
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

int32_t ByteString::Find(char ch, int32_t start) const {
  const int32_t length = GetLength();
  if (start < 0 || start >= length) return -1;
  const char* text = GetCStr() + start;
  // The NUL itself lies outside the searched range, so looking for a NUL character gives -1.
  const size_t searched = strnlen(text, static_cast<size_t>(length - start));
  const void* hit = std::memchr(text, ch, searched);
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - GetCStr()) : -1;
}

int32_t ByteString::Find(ByteStringView needle, int32_t start) const {
  const int32_t length = GetLength();
  // The order matters: once start is known to be within 0 to length, the subtraction cannot
  // overflow. A start equal to the length passes its own test but leaves no room for a needle.
  if (start < 0 || start > length || needle.IsEmpty() || needle.GetLength() > length - start)
    return -1;
  const void* hit = memmem(GetCStr() + start, static_cast<size_t>(length - start), needle.GetPtr(),
                           static_cast<size_t>(needle.GetLength()));
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - GetCStr()) : -1;
}

int32_t ByteString::Insert(int32_t index, char ch) {
  const int32_t length = GetLength();
  const int32_t new_length = CheckedStringLength(int64_t{length} + 1);
  index = std::clamp(index, 0, length);
  StringBlock<char>* current = block();
  // Writing in place needs both a block no other string shares and room for one more character.
  if (current && !current->IsShared() && current->capacity() >= new_length) {
    char* chars = current->chars();
    // The extra byte carries the terminating NUL along: inserting at index 1 of "abc" moves three
    // bytes, "bc" and the NUL. The ranges overlap, hence memmove.
    std::memmove(chars + index + 1, chars + index, static_cast<size_t>(length - index) + 1);
    chars[index] = ch;
    current->SetLength(new_length);
    return new_length;
  }
  StringBlock<char>* fresh = StringBlock<char>::Create(new_length);
  // This may point into the current block, so both halves are copied before Adopt replaces that
  // block.
  const char* text = GetCStr();
  std::memcpy(fresh->chars(), text, static_cast<size_t>(index));
  fresh->chars()[index] = ch;
  std::memcpy(fresh->chars() + index + 1, text + index, static_cast<size_t>(length - index));
  fresh->SetLength(new_length);
  Adopt(fresh);
  return new_length;
}

int32_t ByteString::Remove(char ch) {
  if (IsEmpty()) return 0;
  // This comes before the pointer is taken, because a shared block is replaced by a copy here.
  CopyBeforeWrite();
  char* chars = block()->chars();
  const int32_t length = block()->length();
  // The kept bytes are packed to the front in their order: removing '-' from "a-b-" leaves "ab",
  // so kept is 2 and the result is 4 - 2 = 2.
  const int32_t kept = static_cast<int32_t>(std::remove(chars, chars + length, ch) - chars);
  SetLengthAfterWrite(kept);
  return length - kept;
}

void ByteString::MakeLower() {
  if (IsEmpty()) return;
  CopyBeforeWrite();
  char* chars = block()->chars();
  std::transform(chars, chars + block()->length(), chars, LowerAscii);
}

bool ByteString::operator==(const ByteString& other) const {
  // Strings sharing a block, or both without one, are equal without a look at their bytes.
  return block() == other.block() || AsView() == other.AsView();
}

bool ByteString::EqualNoCase(ByteStringView other) const {
  if (GetLength() != other.GetLength()) return false;
  const char* text = GetCStr();
  for (int32_t i = 0; i < other.GetLength(); ++i) {
    // Both sides are folded, so neither has to be lowercase already; bytes outside 'A' to 'Z' must
    // match exactly.
    if (LowerAscii(text[i]) != LowerAscii(static_cast<char>(other[i]))) return false;
  }
  return true;
}

// The operators go through the two-view constructor, which sizes the result once for both parts. A
// null text becomes an empty view and adds nothing.
ByteString operator+(const ByteString& first, const char* second) {
  return ByteString(first.AsView(), ByteStringView(second));
}

ByteString operator+(const char* first, const ByteString& second) {
  return ByteString(ByteStringView(first), second.AsView());
}

ByteString operator+(ByteStringView first, const char* second) {
  return ByteString(first, ByteStringView(second));
}
