// The machine's settings file: `key = value` lines, blank lines and `#`
// comments. Every key must be one of the settings table and every value must
// pass its check; a key the file leaves out has its default.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

class SettingsFile {
 public:
  // A file that sets nothing: every key has its default.
  SettingsFile() = default;

  // Reads and checks `text`, which came from `path`. False, with a message
  // that names the path, the line and the key, at the first fault; the
  // object is then left as it was.
  bool Parse(std::string_view text, const std::string& path, std::string* error);

  // Reads and checks the file at `path`.
  bool Load(const std::string& path, std::string* error);

  // The value of a key of the settings table: the file's, else the default.
  // Asking for a key that is not in the table is a programming error.
  std::string_view Value(std::string_view key) const;

  // Whether the file sets the key itself.
  bool IsSet(std::string_view key) const { return entries_.find(key) != entries_.end(); }

  // Checks and sets a value, replacing the key's line or adding one; false
  // with a message for an unknown key or a bad value.
  bool Set(std::string_view key, std::string_view value, std::string* error);

  // Removes the key's line, so that the key has its default again; false
  // with a message for an unknown key.
  bool Unset(std::string_view key, std::string* error);

  // The file's text with the changes made by Set; untouched lines as they were.
  std::string Text() const;

  // Writes Text() to `path`, replacing the file at once (never half written).
  bool Save(const std::string& path, std::string* error) const;

  // Limit on the size of a settings file, which no hand-written one reaches.
  static constexpr size_t kMaxFileSize = 1 << 20;

 private:
  struct Entry {
    size_t line_index;
    std::string value;
  };

  std::vector<std::string> lines_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The text of a new settings file: every key with its default.
std::string DefaultSettingsText();

}  // namespace kq
