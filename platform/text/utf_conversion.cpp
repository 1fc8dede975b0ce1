/*
 * Converts whole strings between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 decodes
 * with DecodeUtf8 and encodes with PutUtf16; Utf16ToUtf8 joins surrogate pairs itself and encodes
 * with PutUtf8. Both write into the caller's ConversionOutput and stop at the first Put that
 * returns false.
 */
#include "platform/text/utf_conversion.h"

namespace kq {
namespace {

// When `valid` is false, `code_point` is 0 and must not be used. `length` is at least 1 either
// way, so the caller's loop moves on.
struct DecodedSequence {
  char32_t code_point;
  size_t length;  // of the sequence, or of the maximal subpart when invalid
  bool valid;
};

// Decodes the sequence at `next` by the table of well-formed UTF-8 byte
// sequences: the second byte's range depends on the lead byte, which keeps
// out overlong forms, surrogates and values above U+10FFFF.
DecodedSequence DecodeUtf8(const unsigned char* next, const unsigned char* end) {
  const unsigned char lead = *next;
  if (lead < 0x80) return {lead, 1, true};

  size_t trail_count;
  char32_t code_point;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    code_point = lead & 0x0F;
    // Without these limits E0 9F BF would decode to U+07FF, an overlong form, and ED A0 80 to the
    // surrogate U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Trail bytes without a lead, C0, C1 and F5 to FF land here, and each is consumed alone.
    return {0, 1, false};
  }

  size_t length = 1;
  for (size_t i = 0; i < trail_count; ++i) {
    if (next + length == end) return {0, length, false};
    const unsigned char trail = next[length];
    // The offending byte is not counted, so it is decoded again as a possible lead: E2 82 41 gives
    // one invalid result of length 2, then 'A'.
    if (trail < low || trail > high) return {0, length, false};
    code_point = (code_point << 6) | (trail & 0x3F);
    ++length;
    // Only the first trail byte has a narrowed range; the later ones take 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length, true};
}

bool PutUtf16(char32_t code_point, ConversionOutput<WCHAR>& output) {
  if (code_point < 0x10000) return output.Put(static_cast<WCHAR>(code_point));
  // U+1F600 has offset 0xF600, which splits into D83D and DE00.
  const char32_t offset = code_point - 0x10000;
  return output.Put(static_cast<WCHAR>(0xD800 + (offset >> 10))) &&
         output.Put(static_cast<WCHAR>(0xDC00 + (offset & 0x3FF)));
}

bool PutUtf8(char32_t code_point, ConversionOutput<char>& output) {
  const auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) return output.Put(byte(code_point));
  if (code_point < 0x800) {
    return output.Put(byte(0xC0 | (code_point >> 6))) &&
           output.Put(byte(0x80 | (code_point & 0x3F)));
  }
  // U+20AC takes this branch and becomes E2 82 AC.
  if (code_point < 0x10000) {
    return output.Put(byte(0xE0 | (code_point >> 12))) &&
           output.Put(byte(0x80 | ((code_point >> 6) & 0x3F))) &&
           output.Put(byte(0x80 | (code_point & 0x3F)));
  }
  return output.Put(byte(0xF0 | (code_point >> 18))) &&
         output.Put(byte(0x80 | ((code_point >> 12) & 0x3F))) &&
         output.Put(byte(0x80 | ((code_point >> 6) & 0x3F))) &&
         output.Put(byte(0x80 | (code_point & 0x3F)));
}

}  // namespace

ConversionStatus Utf8ToUtf16(std::string_view input, bool fail_on_invalid,
                             ConversionOutput<WCHAR>& output) {
  const auto* next = reinterpret_cast<const unsigned char*>(input.data());
  const auto* end = next + input.size();
  while (next != end) {
    const DecodedSequence decoded = DecodeUtf8(next, end);
    if (!decoded.valid && fail_on_invalid) return ConversionStatus::kInvalidInput;
    if (!PutUtf16(decoded.valid ? decoded.code_point : kReplacementCharacter, output)) {
      return ConversionStatus::kBufferTooSmall;
    }
    next += decoded.length;
  }
  return ConversionStatus::kDone;
}

ConversionStatus Utf16ToUtf8(std::u16string_view input, bool fail_on_invalid,
                             ConversionOutput<char>& output) {
  for (size_t i = 0; i < input.size(); ++i) {
    const char16_t unit = input[i];
    char32_t code_point = unit;
    if (IsHighSurrogate(unit) && i + 1 < input.size() && IsLowSurrogate(input[i + 1])) {
      // Reverses the split in PutUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // extra ++i then skips the low half.
      code_point = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (input[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // Only this one unit is consumed, so D800 0041 gives U+FFFD and then 'A'.
      if (fail_on_invalid) return ConversionStatus::kInvalidInput;
      code_point = kReplacementCharacter;
    }
    if (!PutUtf8(code_point, output)) return ConversionStatus::kBufferTooSmall;
  }
  return ConversionStatus::kDone;
}

}  // namespace kq
