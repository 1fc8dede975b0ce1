/*
 * Routes each conversion to the UTF-8 code or to iconv and translates the outcome into the API's
 * return value and last error. Both directions follow one path: refuse bad arguments, resolve
 * CP_ACP through GetACP, check the flags against the resolved page, view the input as a string,
 * and let the converter write into a ConversionOutput that also counts. Finish then turns status
 * and count into the result, so a failed call returns 0 with the last error set.
 */
#include "platform/text/code_page.h"

#include <climits>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/text/iconv_conversion.h"
#include "platform/text/utf_conversion.h"

namespace {

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The conversion's length as the API's int, or 0 and the error.
int Finish(kq::ConversionStatus status, size_t count) {
  switch (status) {
    case kq::ConversionStatus::kDone:
      // The count can pass INT_MAX even though the input length is an int, because one UTF-16 unit
      // may take three bytes in UTF-8.
      if (count > INT_MAX) return Fail(ERROR_ARITHMETIC_OVERFLOW);
      return static_cast<int>(count);
    case kq::ConversionStatus::kBufferTooSmall: return Fail(ERROR_INSUFFICIENT_BUFFER);
    case kq::ConversionStatus::kInvalidInput: return Fail(ERROR_NO_UNICODE_TRANSLATION);
    case kq::ConversionStatus::kConverterUnavailable: return Fail(ERROR_INVALID_PARAMETER);
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

// CP_ACP resolved; 0 for a code page this platform does not convert.
UINT SupportedCodePage(UINT code_page) {
  // GetACP yields UTF-8 or a page that IconvNameOfCodePage knows, so its answer needs no second
  // check.
  if (code_page == CP_ACP) return GetACP();
  if (code_page == CP_UTF8 || kq::IconvNameOfCodePage(code_page)) return code_page;
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH input, int input_length,
                        LPWSTR output, int output_size) {
  // Equal input and output pointers are refused because writing the result would overwrite text
  // not yet read.
  if (!input || input_length == 0 || input_length < -1 || output_size < 0 ||
      (!output && output_size != 0) || static_cast<const void*>(input) == output) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  code_page = SupportedCodePage(code_page);
  if (code_page == 0) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD allowed_flags =
      code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
  if (flags & ~allowed_flags) return Fail(ERROR_INVALID_FLAGS);

  // The added 1 takes in the terminator: "abc" with a length of -1 is four units, and the result
  // then includes its NUL.
  const std::string_view text =
      input_length == -1 ? std::string_view(input, std::char_traits<char>::length(input) + 1)
                         : std::string_view(input, static_cast<size_t>(input_length));
  const bool fail_on_invalid = (flags & MB_ERR_INVALID_CHARS) != 0;
  // A size of 0 must become a null buffer even when the caller passed a pointer. With a real
  // buffer of capacity 0 the first Put would report it full instead of counting.
  kq::ConversionOutput<WCHAR> converted(output_size == 0 ? nullptr : output,
                                        static_cast<size_t>(output_size));
  const kq::ConversionStatus status =
      code_page == CP_UTF8
          ? kq::Utf8ToUtf16(text, fail_on_invalid, converted)
          : kq::IconvToUtf16(kq::IconvNameOfCodePage(code_page), text, fail_on_invalid, converted);
  return Finish(status, converted.count());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH input, int input_length,
                        LPSTR output, int output_size, LPCCH default_char,
                        LPBOOL used_default_char) {
  if (!input || input_length == 0 || input_length < -1 || output_size < 0 ||
      (!output && output_size != 0) || static_cast<const void*>(input) == output) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  code_page = SupportedCodePage(code_page);
  if (code_page == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (code_page == CP_UTF8) {
    if (flags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
    // UTF-8 holds every character: a default character makes no sense.
    if (default_char || used_default_char) return Fail(ERROR_INVALID_PARAMETER);
  } else if (flags != 0) {
    return Fail(ERROR_INVALID_FLAGS);
  }

  const std::u16string_view text =
      input_length == -1 ? std::u16string_view(input, std::char_traits<char16_t>::length(input) + 1)
                         : std::u16string_view(input, static_cast<size_t>(input_length));
  kq::ConversionOutput<char> converted(output_size == 0 ? nullptr : output,
                                       static_cast<size_t>(output_size));
  kq::ConversionStatus status;
  if (code_page == CP_UTF8) {
    status = kq::Utf16ToUtf8(text, (flags & WC_ERR_INVALID_CHARS) != 0, converted);
  } else {
    bool used = false;
    status = kq::IconvFromUtf16(kq::IconvNameOfCodePage(code_page), text,
                                default_char ? *default_char : '?', &used, converted);
    // Written even when the conversion stopped early, but the parameter errors above return
    // without touching it.
    if (used_default_char) *used_default_char = used ? TRUE : FALSE;
  }
  return Finish(status, converted.count());
}

UINT GetACP() {
  // Held in a local so that the settings stay alive while the value is parsed.
  const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
  // The settings file is checked when read, so the value parses.
  return kq::ParseAnsiCodePage(settings->Value(kq::kAnsiCodePageSetting)).value_or(CP_UTF8);
}

namespace kq {

std::optional<UINT> ParseAnsiCodePage(std::string_view value) {
  const std::optional<uint64_t> number = ParseWholeNumber(value, 1, CP_UTF8);
  if (!number) return std::nullopt;
  const UINT code_page = static_cast<UINT>(*number);
  // Being in range is not enough: 1252 passes, while 1251 gives nullopt because iconv has no name
  // for it here.
  if (code_page != CP_UTF8 && !IconvNameOfCodePage(code_page)) return std::nullopt;
  return code_page;
}

}  // namespace kq
