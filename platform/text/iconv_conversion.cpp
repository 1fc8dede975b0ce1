/*
 * Converts between legacy code pages and UTF-16 by running iconv over a small scratch buffer and
 * passing each piece to the caller's ConversionOutput. Both directions share one loop: take a
 * step, hand over what it produced, then continue, stop, or replace the sequence iconv refused and
 * skip past it. Iconv itself never sees the caller's buffer, so count mode and a full buffer are
 * handled by Put alone.
 */
#include "platform/text/iconv_conversion.h"

#include <iconv.h>

#include <cerrno>

#include "platform/text/utf_conversion.h"

namespace kq {
namespace {

// The byte order is spelled out because plain "UTF-16" lets iconv add or expect a byte order mark.
constexpr const char* kUtf16Name =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-16LE" : "UTF-16BE";

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    // A failed iconv_open leaves no descriptor to close.
    if (ok()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return descriptor_ != kNoConverter; }

  // Converts what fits into `scratch` and returns 0 or iconv's errno.
  int Step(const char** input, size_t* input_left, char* scratch, size_t scratch_size,
           size_t* produced) {
    char* out = scratch;
    size_t out_left = scratch_size;
    const size_t result =
        iconv(descriptor_, const_cast<char**>(input), input_left, &out, &out_left);
    *produced = scratch_size - out_left;
    // errno means something only after iconv returned -1, so success is reported as 0.
    return result == static_cast<size_t>(-1) ? errno : 0;
  }

  // Forgets any shift state after the caller skipped past a bad sequence.
  void ResetState() { iconv(descriptor_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t descriptor_;
};

// EILSEQ is an invalid or unconvertible sequence, EINVAL one cut off by the end of the input.
bool IsBadSequence(int failure) { return failure == EILSEQ || failure == EINVAL; }

}  // namespace

const char* IconvNameOfCodePage(UINT code_page) {
  switch (code_page) {
    case 1252: return "CP1252";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return nullptr;
  }
}

ConversionStatus IconvToUtf16(const char* charset, std::string_view input, bool fail_on_invalid,
                              ConversionOutput<WCHAR>& output) {
  Converter converter(kUtf16Name, charset);
  if (!converter.ok()) return ConversionStatus::kConverterUnavailable;
  const char* next = input.data();
  size_t left = input.size();
  WCHAR scratch[256];
  while (left > 0) {
    size_t produced;
    const int failure = converter.Step(&next, &left, reinterpret_cast<char*>(scratch),
                                       sizeof scratch, &produced);
    // Output comes before the error check because iconv may convert good characters and then stop
    // at a bad one in the same step.
    if (!output.Put(scratch, produced / sizeof(WCHAR))) return ConversionStatus::kBufferTooSmall;
    // E2BIG only means that scratch is full, so the loop goes on with the remaining input. Without
    // any output the next step would fail the same way forever, hence the test of produced.
    if (failure == 0 || (failure == E2BIG && produced > 0)) continue;
    if (!IsBadSequence(failure)) return ConversionStatus::kConverterUnavailable;
    if (fail_on_invalid) return ConversionStatus::kInvalidInput;
    if (!output.Put(kReplacementCharacter)) return ConversionStatus::kBufferTooSmall;
    // Only one byte is skipped, since the byte after it may start a valid character.
    ++next;
    --left;
    converter.ResetState();
  }
  return ConversionStatus::kDone;
}

ConversionStatus IconvFromUtf16(const char* charset, std::u16string_view input, char default_char,
                                bool* used_default_char, ConversionOutput<char>& output) {
  Converter converter(charset, kUtf16Name);
  if (!converter.ok()) return ConversionStatus::kConverterUnavailable;
  const char* const start = reinterpret_cast<const char*>(input.data());
  const char* next = start;
  size_t left = input.size() * sizeof(char16_t);
  char scratch[512];
  while (left > 0) {
    size_t produced;
    const int failure = converter.Step(&next, &left, scratch, sizeof scratch, &produced);
    if (!output.Put(scratch, produced)) return ConversionStatus::kBufferTooSmall;
    if (failure == 0 || (failure == E2BIG && produced > 0)) continue;
    if (!IsBadSequence(failure)) return ConversionStatus::kConverterUnavailable;
    // iconv stopped at the character it could not convert: a surrogate pair
    // is one character, anything else one unit.
    const size_t index = static_cast<size_t>(next - start) / sizeof(char16_t);
    // U+1F600 in code page 1252 is the pair D83D DE00: four bytes are skipped and one default
    // character is written. Skipping only half would leave a lone surrogate that gives a second
    // one.
    const bool pair = IsHighSurrogate(input[index]) && index + 1 < input.size() &&
                      IsLowSurrogate(input[index + 1]);
    const size_t skipped = (pair ? 2 : 1) * sizeof(char16_t);
    if (!output.Put(default_char)) return ConversionStatus::kBufferTooSmall;
    *used_default_char = true;
    next += skipped;
    left -= skipped;
    converter.ResetState();
  }
  return ConversionStatus::kDone;
}

}  // namespace kq
