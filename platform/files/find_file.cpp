// FindFirstFileA, FindNextFileA and FindClose: a folder's names read at the
// first call and handed out one by one.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/files/file_modes.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

struct FoundName {
  std::u16string key;  // upper-cased, for order and matching
  WIN32_FIND_DATAA data;
};

// Holds the sorted result of one search and the position in it. The names are copied out when the
// search starts, so later changes to the folder do not show in it.
class FindObject : public HandleObject {
 public:
  explicit FindObject(std::vector<FoundName> names) : names_(std::move(names)) {}

  bool Next(WIN32_FIND_DATAA* data) {
    if (next_ == names_.size()) return false;
    *data = names_[next_++].data;
    return true;
  }

 private:
  std::vector<FoundName> names_;
  size_t next_ = 0;
};

// Whether `name` matches `pattern`, both upper-cased; "*" runs over any
// units, "?" takes one.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  // star is the place of the last "*" met and resume the place in the name where its run currently
  // ends. On a mismatch the run grows by one unit and matching restarts behind the star. With
  // "A*C" and "ABCC", the star first covers "B", the pattern ends one unit early, and the retry
  // lets the star cover "BC".
  size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      // Only the latest star is retried; an earlier one never needs to give way, because the
      // shortest run that worked for it leaves the most of the name for the rest.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // A star left over at the end may stand for nothing, so "AB*" matches "AB".
  return p == pattern.size();
}

// 100-nanosecond units since 1601, as Windows counts file times.
FILETIME FileTimeOf(const timespec& time) {
  // The 134774 days between the two epochs, times 86400 seconds.
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
  // Unix time 0 gives 116444736000000000 units. A time before 1970 works too: the cast wraps
  // round, and adding the offset wraps it back.
  const uint64_t units =
      (static_cast<uint64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000ULL +
      static_cast<uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

bool Describe(const std::string& host, const std::string& name, const std::string& alias,
              FoundName* found) {
  struct stat status;
  // An entry is left out when its status cannot be read, such as a link without a target, or when
  // its name and NUL would not fit in cFileName.
  if (::stat(host.c_str(), &status) != 0 || name.size() >= MAX_PATH) return false;
  WIN32_FIND_DATAA& data = found->data;
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = AttributesOfMode(status.st_mode);
  const uint64_t size = S_ISDIR(status.st_mode) ? 0 : static_cast<uint64_t>(status.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  data.ftCreationTime = FileTimeOf(status.st_ctim);
  data.ftLastAccessTime = FileTimeOf(status.st_atim);
  data.ftLastWriteTime = FileTimeOf(status.st_mtim);
  std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
  // The longest 8.3 name has 12 characters and fits with its NUL. Without an alias the field stays
  // an empty string.
  if (alias.size() < sizeof data.cAlternateFileName) {
    std::memcpy(data.cAlternateFileName, alias.c_str(), alias.size() + 1);
  }
  found->key = UpcaseName(WideFromUtf8(name).value_or(u""));
  return true;
}

}  // namespace
}  // namespace kq

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  const std::string text = pattern ? pattern : "";
  if (!data || text.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The folder is mapped alone: the last part is a pattern, not a name.
  const size_t separator = text.find_last_of("\\/");
  // "C:\dir\*.txt" splits into the folder "C:\dir\" and the pattern "*.txt", "C:*.txt" into "C:."
  // and "*.txt", and a bare "*.txt" searches ".".
  const bool drive_only = separator == std::string::npos && text.size() >= 2 && text[1] == ':';
  std::string folder_text = separator != std::string::npos ? text.substr(0, separator + 1)
                            : drive_only                   ? text.substr(0, 2) + "."
                                                           : ".";
  std::string wanted = text.substr(separator != std::string::npos ? separator + 1
                                   : drive_only                   ? 2
                                                                  : 0);
  kq::MappedPath mapped;
  struct stat folder_status;
  if (!kq::MapWindowsPath(folder_text, &mapped)) return INVALID_HANDLE_VALUE;
  if (!mapped.exists || ::stat(mapped.host.c_str(), &folder_status) != 0 ||
      !S_ISDIR(folder_status.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Taken literally, "*.*" would miss names without a dot, which Windows includes.
  if (wanted == "*.*") wanted = "*";
  const std::u16string wanted_key = kq::UpcaseName(kq::WideFromUtf8(wanted).value_or(u""));
  const std::string& folder_host = mapped.host;
  // Aliases are filed under "C:\name" for a root's names.
  const bool is_root = mapped.is_drive_root();
  const std::string folder_windows = is_root ? mapped.windows.substr(0, 2) : mapped.windows;

  kq::ShortNameStore aliases;
  // A store that cannot be loaded does not stop the search; the names are then listed without
  // aliases.
  if (mapped.drive) aliases.Load(nullptr);
  std::vector<kq::FoundName> names;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder_host.c_str()), ::closedir);
  if (!directory) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A drive's root has no "." and "..", as on Windows.
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (is_root && (name == "." || name == "..")) continue;
    kq::FoundName found;
    const std::string alias = aliases.AliasOf(folder_windows + "\\" + name).value_or(std::string());
    // A file may vanish between readdir and the stat in Describe; it is skipped and the search
    // goes on.
    if (!kq::Describe(folder_host + "/" + name, name, alias, &found)) continue;
    // Only the long name is matched; the alias is reported but not searched.
    if (kq::Matches(wanted_key, found.key)) names.push_back(std::move(found));
  }
  if (names.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // "." and ".." sort first by their upper-cased names already.
  std::sort(names.begin(), names.end(),
            [](const kq::FoundName& a, const kq::FoundName& b) { return a.key < b.key; });
  auto find = std::make_shared<kq::FindObject>(std::move(names));
  // The list is not empty here, so this fills the caller's data with the first name and leaves the
  // object at the second.
  find->Next(data);
  return kq::RegisterHandle(std::move(find));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  const std::shared_ptr<kq::FindObject> object = kq::LookupHandleOf<kq::FindObject>(find);
  if (!object) return FALSE;
  // A null data is caught before Next runs, so such a call does not use up a name.
  if (!data || !object->Next(data)) {
    SetLastError(data ? ERROR_NO_MORE_FILES : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // The type is checked first, so that a handle of another kind is not closed through this call.
  if (!kq::LookupHandleOf<kq::FindObject>(find)) return FALSE;
  return CloseHandle(find);
}
