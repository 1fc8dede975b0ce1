#include "pdf/page/glyph_list.h"

#include <algorithm>
#include <cstring>

#include "platform/core/hex_digit.h"

namespace {

// The value of `length` hexadecimal digits at `digits`, held at 0x110000
// once past Unicode so that a long "uni" name cannot overflow it; -1 when
// one is not a digit.
int64_t ReadHex(const char* digits, int32_t length) {
  int64_t value = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int digit = kq::HexDigitValue(digits[i]);
    if (digit < 0) return -1;
    value = std::min<int64_t>(value * 16 + digit, 0x110000);
  }
  return value;
}

bool IsScalarValue(int64_t value) {
  return value >= 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// "uniXXXX" (groups of four, the first counts) or "uXXXX" to "uXXXXXX";
// 0 when the name has neither form.
uint32_t UnicodeFromCodeForm(ByteStringView name) {
  const char* chars = name.GetChars();
  const int32_t length = name.GetLength();
  if (length >= 7 && (length - 3) % 4 == 0 && std::memcmp(chars, "uni", 3) == 0 &&
      ReadHex(chars + 3, length - 3) >= 0) {
    const int64_t first = ReadHex(chars + 3, 4);
    if (IsScalarValue(first)) return static_cast<uint32_t>(first);
  }
  if (length >= 5 && length <= 7 && chars[0] == 'u') {
    const int64_t value = ReadHex(chars + 1, length - 1);
    if (IsScalarValue(value)) return static_cast<uint32_t>(value);
  }
  return 0;
}

// Byte order, a prefix first.
bool NameLess(ByteStringView a, ByteStringView b) {
  const int32_t common = std::min(a.GetLength(), b.GetLength());
  const int order = common > 0 ? std::memcmp(a.GetPtr(), b.GetPtr(), common) : 0;
  return order != 0 ? order < 0 : a.GetLength() < b.GetLength();
}

// The name without its suffix (the part from the first "."); empty for an
// empty name or one that starts with ".".
ByteStringView BaseName(ByteStringView name) {
  if (name.IsEmpty()) return name;
  const void* dot = std::memchr(name.GetPtr(), '.', name.GetLength());
  const int32_t length =
      dot ? static_cast<int32_t>(static_cast<const uint8_t*>(dot) - name.GetPtr())
          : name.GetLength();
  return ByteStringView(name.GetPtr(), length);
}

uint32_t FindInList(const GlyphListEntry* list, uint32_t count, ByteStringView base) {
  const GlyphListEntry* end = list + count;
  const GlyphListEntry* found = std::lower_bound(
      list, end, base,
      [](const GlyphListEntry& entry, ByteStringView key) { return NameLess(entry.name, key); });
  return found != end && ByteStringView(found->name) == base ? found->unicode : 0;
}

// A base name (not empty) by its code form or the standard list.
uint32_t UnicodeFromBaseName(ByteStringView base) {
  if (const uint32_t code = UnicodeFromCodeForm(base)) return code;
  return FindInList(kGlyphList, kGlyphListCount, base);
}

}  // namespace

uint32_t UnicodeFromGlyphName(ByteStringView name) {
  const ByteStringView base = BaseName(name);
  return base.IsEmpty() ? 0 : UnicodeFromBaseName(base);
}

uint32_t UnicodeFromDingbatsGlyphName(ByteStringView name) {
  const ByteStringView base = BaseName(name);
  if (base.IsEmpty()) return 0;
  if (const uint32_t dingbat = FindInList(kDingbatsGlyphList, kDingbatsGlyphListCount, base)) {
    return dingbat;
  }
  return UnicodeFromBaseName(base);
}
