/*
 * Holds settings twice, as raw text lines and as a map from key to value and line index, so that
 * an edit changes one line and leaves comments and the rest as written. Parse fills both, Set and
 * Unset keep them in step, and Text joins the lines again for Save. Parse and Set send keys and
 * values through CheckSetting, which looks up the table row and runs its check. Value falls back
 * to the row's default when the map lacks the key.
 */
#include "platform/machine/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/settings_table.h"

namespace kq {
namespace {

std::string_view Trim(std::string_view text) {
  // '\r' counts as space so that a file with CR LF line ends parses; the stored line keeps it.
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string BadValueMessage(const SettingDefinition& definition, std::string_view value) {
  return "bad value " + QuoteForMessage(value) + " for '" + std::string(definition.key) +
         "': expected " + std::string(definition.expected);
}

// The key's row when the key is known and the value passes its check; else
// null and a message.
const SettingDefinition* CheckSetting(std::string_view key, std::string_view value,
                                      std::string* error) {
  const SettingDefinition* definition = FindSetting(key);
  if (!definition) {
    *error = UnknownSettingMessage(key);
    return nullptr;
  }
  if (!definition->is_valid(value)) {
    *error = BadValueMessage(*definition, value);
    return nullptr;
  }
  return definition;
}

std::string SettingLine(std::string_view key, std::string_view value) {
  return std::string(key) + " = " + std::string(value);
}

}  // namespace

bool SettingsFile::Parse(std::string_view text, const std::string& path, std::string* error) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // A final newline starts no extra line: "a\nb\n" gives two lines, and Text puts one '\n' after
    // each.
    start = end + 1;
  }

  std::map<std::string, Entry, std::less<>> entries;
  for (size_t index = 0; index < lines.size(); ++index) {
    const auto where = [&] { return path + ":" + std::to_string(index + 1) + ": "; };
    const std::string_view line = Trim(lines[index]);
    if (line.empty() || line.front() == '#') continue;

    // The first '=' splits the line, so a value may hold more of them.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      *error = where() + "expected 'key = value', found " + QuoteForMessage(line);
      return false;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    std::string problem;
    if (!CheckSetting(key, value, &problem)) {
      *error = where() + problem;
      return false;
    }
    // On a duplicate, try_emplace keeps the old entry and returns it, which is how the message can
    // name the first line.
    auto [entry, added] = entries.try_emplace(std::string(key), Entry{index, std::string(value)});
    if (!added) {
      *error = where() + "'" + std::string(key) + "' is set again (first on line " +
               std::to_string(entry->second.line_index + 1) + ")";
      return false;
    }
  }
  // The members change only here, after all lines have passed, so a failed Parse leaves the old
  // settings whole.
  lines_ = std::move(lines);
  entries_ = std::move(entries);
  return true;
}

bool SettingsFile::Load(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, kMaxFileSize, &text, error)) return false;
  return Parse(text, path, error);
}

std::string_view SettingsFile::Value(std::string_view key) const {
  auto found = entries_.find(key);
  // The view points into the entry's own string, so changing or removing this key, or parsing
  // again, can leave it dangling.
  if (found != entries_.end()) return found->second.value;
  const SettingDefinition* definition = FindSetting(key);
  if (!definition) {
    std::fprintf(stderr, "setting '%.*s' is not in the settings table\n",
                 static_cast<int>(key.size()), key.data());
    std::abort();
  }
  return definition->default_value;
}

bool SettingsFile::Set(std::string_view key, std::string_view value, std::string* error) {
  if (!CheckSetting(key, value, error)) return false;
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    found->second.value = std::string(value);
    lines_[found->second.line_index] = SettingLine(key, value);
    return true;
  }
  // The size is taken before the line is appended, so it is the new line's index.
  entries_.emplace(std::string(key), Entry{lines_.size(), std::string(value)});
  lines_.push_back(SettingLine(key, value));
  return true;
}

bool SettingsFile::Unset(std::string_view key, std::string* error) {
  if (!FindSetting(key)) {
    *error = UnknownSettingMessage(key);
    return false;
  }
  const auto found = entries_.find(key);
  if (found == entries_.end()) return true;
  const size_t removed = found->second.line_index;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(removed));
  entries_.erase(found);
  // Later lines have moved up by one. After removing index 2, an entry at 5 must say 4, or the
  // next Set would overwrite a neighbour's line.
  for (auto& [name, entry] : entries_) {
    if (entry.line_index > removed) --entry.line_index;
  }
  return true;
}

std::string SettingsFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

bool SettingsFile::Save(const std::string& path, std::string* error) const {
  return ReplaceFile(path, Text(), error);
}

std::string DefaultSettingsText() {
  std::string text = "# Settings of this simulated machine, one 'key = value' a line.\n";
  // Walks the fixed rows alone; a family has just a prefix, which is no key to write.
  for (size_t i = 0; i < SettingDefinitionCount(); ++i) {
    const SettingDefinition& definition = SettingDefinitions()[i];
    text += SettingLine(definition.key, definition.default_value);
    text += '\n';
  }
  return text;
}

}  // namespace kq
