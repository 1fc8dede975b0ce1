/*
 * Matches a release and a source's extension against two fixed sets, and answers false for a null
 * source.
 */
#include "app/version_rule.h"

#include "platform/text/wide_case.h"

namespace {

constexpr std::u16string_view kOldReleases[] = {u"9.0", u"10.0", u"11.0"};

}  // namespace

bool IsNewFormatOnOldRelease(std::u16string_view version, LPCWSTR source,
                             std::initializer_list<std::u16string_view> new_formats) {
  bool old_release = false;
  for (const std::u16string_view release : kOldReleases) old_release |= version == release;
  if (!old_release || !source) return false;

  const std::u16string_view path(source);
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return false;
  // For "a.b.docx" the last dot is at 3, giving "docx"; after a trailing dot the view is simply
  // empty.
  const std::u16string_view extension = path.substr(dot + 1);
  for (const std::u16string_view format : new_formats) {
    if (kq::EqualIgnoringCase(extension, format)) return true;
  }
  return false;
}
