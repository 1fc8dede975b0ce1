#include "platform/files/wide_fopen.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/files/mapped_fopen.h"
#include "platform/text/utf_conversion.h"

namespace {

// Strict conversion: false for an ill-formed name.
bool ToUtf8(const WCHAR* text, std::string* utf8) {
  const std::u16string_view units(text);
  // One UTF-16 unit never takes more than three UTF-8 bytes.
  utf8->resize(3 * units.size());
  kq::ConversionOutput<char> output(utf8->data(), utf8->size());
  if (kq::Utf16ToUtf8(units, true, output) != kq::ConversionStatus::kDone) return false;
  utf8->resize(output.count());
  return true;
}

}  // namespace

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  std::string utf8_path;
  std::string utf8_mode;
  if (!path || !mode || !ToUtf8(path, &utf8_path) || !ToUtf8(mode, &utf8_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  return kq::OpenMappedFile(utf8_path.c_str(), utf8_mode.c_str());
}
