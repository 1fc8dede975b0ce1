// A BSTR's block: 8 bytes whose last 4 hold the text's length in bytes, then
// the text and a NUL. The 8 keep the text aligned as the block is.
#include <cstdlib>
#include <cstring>

#include "platform/com/ole_automation.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kLengthSize = sizeof(uint32_t);
// Keeps the length in bytes a positive 32-bit number.
constexpr UINT kMaxLength = 0x7FFFFFF0 / sizeof(OLECHAR);

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kHeaderSize; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxLength) return nullptr;
  const uint32_t bytes = length * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kHeaderSize + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block + kHeaderSize - kLengthSize, &bytes, kLengthSize);
  BSTR result = reinterpret_cast<BSTR>(block + kHeaderSize);
  if (text) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = u'\0';
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t length = 0;
  while (text[length] != u'\0') ++length;
  if (length > kMaxLength) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, BlockOf(text) + kHeaderSize - kLengthSize, kLengthSize);
  return bytes / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}
