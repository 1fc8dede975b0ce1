/*
 * Checks and parses the text forms of single settings. The parsers give the values or nothing, and
 * the checks for screen size and spooler failure run the matching parser, so what passes the check
 * can also be read. Nothing here keeps state.
 */
#include "platform/machine/setting_forms.h"

#include <algorithm>

#include "platform/files/file_system.h"
#include "platform/machine/setting_list.h"
#include "platform/machine/setting_values.h"
#include "platform/text/wide_text.h"

namespace kq {

// "1024x768" splits at the first x into 1024 and 768. Each side is limited to 16384, so the casts
// to int lose nothing.
std::optional<ScreenSize> ParseScreenSize(std::string_view value) {
  const size_t x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseWholeNumber(value.substr(0, x), 1, 16384);
  const auto height = ParseWholeNumber(value.substr(x + 1), 1, 16384);
  if (!width || !height) return std::nullopt;
  return ScreenSize{static_cast<int>(*width), static_cast<int>(*height)};
}

bool IsValidScreenSize(std::string_view value) { return ParseScreenSize(value).has_value(); }

bool IsValidFontFolders(std::string_view value) {
  size_t start = 0;
  while (start < value.size()) {
    // The last folder has no semicolon after it; the minimum turns the failed search into the end
    // of the text.
    const size_t end = std::min(value.find(';', start), value.size());
    if (end == start || value[start] != '/') return false;
    start = end + 1;
  }
  // The loop ends before it sees an empty last item: for "/a;" the start is already 3, the size,
  // so the closing semicolon is caught here. An empty list is valid.
  return value.empty() || value.back() != ';';
}

bool IsValidGdiplusFail(std::string_view value) {
  for (std::string_view item : SplitSettingList(value)) {
    const size_t equals = item.find('=');
    if (equals == 0 || equals == std::string_view::npos ||
        !ParseWholeNumber(item.substr(equals + 1), 1, 21)) {
      return false;
    }
  }
  return true;
}

bool IsValidHiddenModules(std::string_view value) {
  for (std::string_view item : SplitSettingList(value)) {
    const size_t bang = item.find('!');
    // At most one '!' is allowed, with text on both sides. Without one, bang + 1 wraps to 0, so
    // the second test then refuses just the empty item.
    if (bang == 0 || bang + 1 == item.size() || !WideFromUtf8(item) ||
        (bang != std::string_view::npos && item.find('!', bang + 1) != std::string_view::npos)) {
      return false;
    }
  }
  return true;
}

bool IsValidSpecialFolder(std::string_view value) {
  if (value.empty()) return true;
  const bool drive = value.size() >= 3 &&
                     ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  // The length test in drive comes first, so the indexes here stay in range. The search starts at
  // 2 to pass over the drive's own colon: "C:\A" is valid, "C:A" is not.
  return drive && value.size() < MAX_PATH && value[1] == ':' && value[2] == '\\' &&
         value.find_first_of("/:*?\"<>|", 2) == std::string_view::npos &&
         value.find("\\\\") == std::string_view::npos;
}

// "3 5" gives the count 3 and the error 5, while "always 5" leaves the count empty. Zero is
// refused for both numbers.
std::optional<SpoolerFailureSetting> ParseSpoolerFailure(std::string_view value) {
  const size_t blank = value.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view how_often = value.substr(0, blank);
  const std::optional<uint64_t> error = ParseWholeNumber(value.substr(blank + 1), 1, 0xFFFFFFFF);
  if (!error) return std::nullopt;
  if (how_often == "always") return SpoolerFailureSetting{std::nullopt, static_cast<DWORD>(*error)};
  const std::optional<uint64_t> count = ParseWholeNumber(how_often, 1, 0xFFFFFFFF);
  if (!count) return std::nullopt;
  return SpoolerFailureSetting{static_cast<DWORD>(*count), static_cast<DWORD>(*error)};
}

bool IsValidSpoolerFailure(std::string_view value) {
  return value.empty() || ParseSpoolerFailure(value).has_value();
}

bool IsSpoolerFunctionName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool alphanumeric =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

bool IsSpoolerFailureKey(std::string_view key) {
  // A key shorter than the prefix just compares unequal, and the second substr runs only after a
  // match, so its start is never past the end. The bare prefix fails because its name is empty.
  return key.substr(0, kSpoolerFailurePrefix.size()) == kSpoolerFailurePrefix &&
         IsSpoolerFunctionName(key.substr(kSpoolerFailurePrefix.size()));
}

}  // namespace kq
