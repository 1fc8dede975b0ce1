/*
 * Converts between byte strings and UTF-16 with two platform calls, each made twice: first without
 * a buffer to learn the count, then into a buffer of that size. One stateless converter object
 * serves as the default and does the work of the ByteString conversions when no other is given.
 */
#include "base/code_page_converter.h"

#include "platform/text/code_page.h"

namespace {

// The system ANSI code page with flags 0: unmappable characters become '?'
// or U+FFFD and the conversion itself never fails.
class AnsiCodePageConverter final : public CodePageConverter {
 public:
  WideString ToWideString(const ByteString& bytes) const override {
    WideString result;
    if (bytes.IsEmpty()) return result;
    // The explicit length keeps the terminating NUL out of the count and lets embedded NULs
    // convert like other characters.
    const int count =
        MultiByteToWideChar(CP_ACP, 0, bytes.GetCStr(), bytes.GetLength(), nullptr, 0);
    // The platform call reports failure as 0, and the result then stays empty.
    if (count <= 0) return result;
    MultiByteToWideChar(CP_ACP, 0, bytes.GetCStr(), bytes.GetLength(), result.GetBuffer(count),
                        count);
    result.ReleaseBuffer(count);
    return result;
  }

  ByteString ToByteString(const WideString& text) const override {
    ByteString result;
    if (text.IsEmpty()) return result;
    const int count = WideCharToMultiByte(CP_ACP, 0, text.GetCStr(), text.GetLength(), nullptr, 0,
                                          nullptr, nullptr);
    if (count <= 0) return result;
    WideCharToMultiByte(CP_ACP, 0, text.GetCStr(), text.GetLength(), result.GetBuffer(count), count,
                        nullptr, nullptr);
    result.ReleaseBuffer(count);
    return result;
  }
};

const AnsiCodePageConverter kDefaultConverter;

}  // namespace

const CodePageConverter* GetDefaultCodePageConverter() { return &kDefaultConverter; }

ByteString ByteString::FromUnicode(const char16_t* chars, int32_t length) {
  return kDefaultConverter.ToByteString(WideString(chars, length));
}

void ByteString::ConvertFrom(const WideString& text, const CodePageConverter* converter) {
  *this = (converter ? converter : &kDefaultConverter)->ToByteString(text);
}
