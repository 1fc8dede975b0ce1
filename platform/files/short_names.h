// 8.3 aliases. With the `short-names` setting on, a name that is not 8.3
// gets Windows' alias when it is created ("Temp Files" in its folder:
// "TEMPFI~1", the lowest number no other name or alias of the folder
// holds; "TEMPF~10" past nine). The aliases live in the machine root's
// store "short-names", one line per name, so that every process agrees:
//
//   "C:\\Temp Files" "TEMPFI~1"
//
// the long Windows path and the alias, each quoted as quoted_text.h quotes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kq {

inline constexpr std::string_view kShortNamesStore = "short-names";

// Whether a name is already 8.3: it then is its own alias.
bool IsShortName(std::string_view name);

// Windows' alias of `name` with number `number`: "TEMPFI~1", "TEMPF~10".
std::string ShortNameCandidate(std::string_view name, unsigned number);

class ShortNameStore {
 public:
  // Reads the store. False, with a message naming the line when `error` is
  // not null, for a damaged store; the store is then empty.
  bool Load(std::string* error);
  bool Parse(std::string_view text, const std::string& path, std::string* error);

  // The alias of the long Windows path "C:\dir\name".
  std::optional<std::string> AliasOf(std::string_view long_path) const;
  // The long name in `folder` ("C:\dir") whose alias is `alias`.
  std::optional<std::string> LongNameOf(std::string_view folder, std::string_view alias) const;

  void Add(const std::string& long_path, const std::string& alias);
  void Remove(std::string_view long_path);

  std::string Text() const;

 private:
  struct Entry {
    std::string long_path;
    std::string alias;
  };
  // By upper-cased long path, and by upper-cased folder\alias.
  std::map<std::u16string, Entry> by_path_;
  std::map<std::u16string, std::string> by_alias_;
};

// The alias of "C:\dir\name", given to it when it has none yet; the name
// itself when it is 8.3 or the setting is off. `host_folder` is the host
// folder that holds it, whose other names the alias must not take. Empty
// when the store cannot be written.
std::string EnsureShortName(std::string_view long_path, const std::string& host_folder);

// Drops the alias of a name that is gone (deleted or removed).
void ForgetShortName(std::string_view long_path);

}  // namespace kq
