/*
 * Gives long file names an 8.3 alias and keeps the pairs in a text store of the machine.
 * ShortNameStore holds that text in two indexes, by long path and by folder with alias; Parse
 * fills them and Text writes them out again. EnsureShortName and ForgetShortName each lock the
 * store, load it afresh, change it and replace the file. Loading and replacing have to stay under
 * one lock, or an entry written by another process in between would be lost.
 */
#include "platform/files/short_names.h"

#include <dirent.h>

#include <cctype>
#include <memory>
#include <set>

#include "platform/files/windows_path.h"
#include "platform/machine/file_io.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"
#include "platform/machine/store_file.h"
#include "platform/text/quoted_text.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr size_t kMaxStoreSize = 16 << 20;

// Characters an 8.3 name may hold besides letters and digits.
constexpr std::string_view kShortNameSymbols = "!#$%&'()-@^_`{}~";

bool IsShortNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         kShortNameSymbols.find(c) != std::string_view::npos;
}

// The characters of `text` as an alias holds them: blanks and dots dropped,
// other characters that 8.3 names cannot hold as "_", letters upper-cased.
std::string AliasCharacters(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // One "_" for a whole UTF-8 sequence: its continuation bytes add none.
    if (c == ' ' || c == '.' || (byte & 0xC0) == 0x80) continue;
    result += IsShortNameCharacter(c) ? static_cast<char>(std::toupper(byte)) : '_';
  }
  return result;
}

// The form in which paths, aliases and host names are compared, so that case does not matter. Both
// indexes are keyed by it, and a lookup that skipped it would miss entries.
std::u16string Key(std::string_view text) { return UpcaseName(WideFromUtf8(text).value_or(u"")); }

// "C:\dir\name" gives "C:\dir" and "C:\name" gives "C:", without a separator at the end, so
// callers add their own.
std::string FolderOf(std::string_view long_path) {
  const size_t separator = long_path.find_last_of('\\');
  return std::string(long_path.substr(0, separator));
}

// The names of a host folder, upper-cased.
std::set<std::u16string> HostNames(const std::string& host_folder) {
  std::set<std::u16string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(host_folder.c_str()), ::closedir);
  // A folder that cannot be opened yields no names; then only the aliases in the store rule out a
  // candidate.
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory.get())) names.insert(Key(entry->d_name));
  return names;
}

bool ShortNamesOn() { return CurrentMachineSettings()->Value(kShortNamesSetting) == "1"; }

bool StorePath(std::string* path) {
  std::string error;
  return MachineStorePath(kShortNamesStore, path, &error);
}

}  // namespace

bool IsShortName(std::string_view name) {
  // The split is at the first dot, so a second one lands in the extension and is refused there:
  // "a.b.c" has the extension "b.c", and a dot is no short name character.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // A dot with nothing behind it, as in "NAME.", is not an 8.3 name.
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (const char c : base) {
    if (!IsShortNameCharacter(c)) return false;
  }
  for (const char c : extension) {
    if (!IsShortNameCharacter(c)) return false;
  }
  return true;
}

std::string ShortNameCandidate(std::string_view name, unsigned number) {
  // The extension follows the last dot, unless that dot leads the name.
  const size_t dot = name.find_last_of('.');
  // ".profile" therefore has no extension, and its first alias is "PROFIL~1".
  const bool has_extension = dot != std::string_view::npos && dot > 0;
  std::string base = AliasCharacters(has_extension ? name.substr(0, dot) : name);
  const std::string extension =
      has_extension ? AliasCharacters(name.substr(dot + 1)).substr(0, 3) : "";
  const std::string tail = "~" + std::to_string(number);
  // The base gives way as the number grows, so that both fit in 8 characters. "Program Files" with
  // 1 becomes "PROGRA~1"; "Long name.html" with 12 keeps five characters and becomes
  // "LONGN~12.HTM". The tail must not exceed 8 characters, or the subtraction would wrap;
  // EnsureShortName stops at six digits.
  base = base.substr(0, std::min<size_t>(6, 8 - tail.size()));
  return base + tail + (extension.empty() ? "" : "." + extension);
}

bool ShortNameStore::Load(std::string* error) {
  std::string path;
  std::string text;
  std::string ignored;
  std::string* message = error ? error : &ignored;
  if (!MachineStorePath(kShortNamesStore, &path, message) ||
      !ReadStore(path, kMaxStoreSize, &text, message)) {
    return false;
  }
  return Parse(text, path, error);
}

bool ShortNameStore::Parse(std::string_view text, const std::string& path, std::string* error) {
  by_path_.clear();
  by_alias_.clear();
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    std::u16string long_path;
    std::u16string alias;
    std::string_view rest = line;
    // A line is a quoted path, exactly one blank and a quoted alias. The order of the tests
    // matters: front is read only once rest is known not to be empty, and the blank is removed
    // before the alias is read.
    const bool read = ReadQuotedText(&rest, &long_path) && !rest.empty() && rest.front() == ' ' &&
                      (rest.remove_prefix(1), ReadQuotedText(&rest, &alias)) && rest.empty();
    const std::string long_text = Utf8FromWide(long_path);
    const std::string alias_text = Utf8FromWide(alias);
    // The shortest path taken is "C:\x". The length is tested before the characters at 1 and 2 are
    // read, and paths that differ only in case count as repeated.
    if (!read || long_text.size() < 4 || long_text[1] != ':' || long_text[2] != '\\' ||
        !IsShortName(alias_text) || by_path_.count(Key(long_text))) {
      if (error) {
        *error = path + ":" + std::to_string(lines.line_number()) +
                 ": expected \"LONG PATH\" \"ALIAS\" with an 8.3 alias, each path once";
      }
      // One bad line empties the store and fails the load, so callers never write back a half-read
      // store and lose the other entries.
      by_path_.clear();
      by_alias_.clear();
      return false;
    }
    Add(long_text, alias_text);
  }
  return true;
}

void ShortNameStore::Add(const std::string& long_path, const std::string& alias) {
  // Both indexes change together. For "C:\Program Files" with "PROGRA~1", the second maps
  // "C:\PROGRA~1" to "Program Files". The path must not be in the store yet, or its old alias
  // would stay behind in the second index; Parse and EnsureShortName check that first.
  by_path_[Key(long_path)] = Entry{long_path, alias};
  by_alias_[Key(FolderOf(long_path) + "\\" + alias)] = std::string(FinalPathPart(long_path));
}

void ShortNameStore::Remove(std::string_view long_path) {
  const auto found = by_path_.find(Key(long_path));
  if (found == by_path_.end()) return;
  // The alias key is built from the stored entry, so this has to come before the entry itself is
  // erased.
  by_alias_.erase(Key(FolderOf(found->second.long_path) + "\\" + found->second.alias));
  by_path_.erase(found);
}

std::optional<std::string> ShortNameStore::AliasOf(std::string_view long_path) const {
  const auto found = by_path_.find(Key(long_path));
  if (found == by_path_.end()) return std::nullopt;
  return found->second.alias;
}

std::optional<std::string> ShortNameStore::LongNameOf(std::string_view folder,
                                                      std::string_view alias) const {
  const auto found = by_alias_.find(Key(std::string(folder) + "\\" + std::string(alias)));
  if (found == by_alias_.end()) return std::nullopt;
  return found->second;
}

std::string ShortNameStore::Text() const {
  std::string text;
  for (const auto& [key, entry] : by_path_) {
    // Each entry becomes one line in the form that Parse reads.
    text += QuoteText(WideFromUtf8(entry.long_path).value_or(u"")) + " " +
            QuoteText(WideFromUtf8(entry.alias).value_or(u"")) + "\n";
  }
  return text;
}

std::string EnsureShortName(std::string_view long_path, const std::string& host_folder) {
  const std::string_view name = FinalPathPart(long_path);
  // A name that is already 8.3 is its own alias, and with aliases switched off any name is;
  // neither case touches the store.
  if (!ShortNamesOn() || IsShortName(name)) return std::string(name);
  std::string path;
  if (!StorePath(&path)) return "";
  StoreLock lock(path);
  ShortNameStore store;
  std::string error;
  if (!lock.held(&error) || !store.Load(nullptr)) return "";
  // A path keeps the alias it was first given, so asking again changes nothing.
  if (std::optional<std::string> alias = store.AliasOf(long_path)) return *alias;

  const std::string folder = FolderOf(long_path);
  const std::set<std::u16string> taken = HostNames(host_folder);
  for (unsigned number = 1; number < 1000000; ++number) {
    const std::string candidate = ShortNameCandidate(name, number);
    // A candidate must differ from the real names in the folder, such as a file actually called
    // "PROGRA~1", and from the aliases already given there, which the host's listing does not
    // show.
    if (taken.count(Key(candidate)) || store.LongNameOf(folder, candidate)) continue;
    store.Add(std::string(long_path), candidate);
    // An alias that could not be saved is not handed out, since a later lookup would not find it.
    if (!ReplaceFile(path, store.Text(), &error)) return "";
    return candidate;
  }
  return "";
}

void ForgetShortName(std::string_view long_path) {
  std::string path;
  if (!StorePath(&path)) return;
  StoreLock lock(path);
  ShortNameStore store;
  std::string error;
  // Without an entry for the path there is nothing to remove, and the file is not rewritten.
  if (!lock.held(&error) || !store.Load(nullptr) || !store.AliasOf(long_path)) return;
  store.Remove(long_path);
  ReplaceFile(path, store.Text(), &error);
}

}  // namespace kq
