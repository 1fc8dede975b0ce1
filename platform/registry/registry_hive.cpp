/*
 * Holds a registry hive as one flat sorted map from upper-cased path to key, and converts it to
 * and from its text file. The tree exists just in the paths: a parent is found by cutting a path
 * at its last "\", and subkeys by scanning the entries that share a prefix. That rests on two
 * rules, that the root entry exists and that a key's parent is filed before it. Parse and
 * CreateKey keep them when adding, RemoveKey when erasing. Lookups fold case through UpcaseName,
 * while the stored path and value name keep the spelling to show.
 */
#include "platform/registry/registry_hive.h"

#include <utility>

#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/registry/registry_value_text.h"
#include "platform/text/quoted_text.h"
#include "platform/text/utf_conversion.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr size_t kMaxKeyNameLength = 255;

std::optional<std::vector<BYTE>> ParseDataToken(DWORD type, std::string_view token) {
  // Hex is tried first for all types, since Text falls back to it for data that has no plainer
  // form. Quoted text cannot be mistaken for it, as it starts with a quote.
  if (std::optional<std::vector<BYTE>> data = ParseHexText(token)) return data;
  if (IsStringType(type)) {
    std::u16string text;
    // ReadQuotedText moves token past what it read, so anything left over is junk after the
    // closing quote.
    if (!ReadQuotedText(&token, &text) || !token.empty()) return std::nullopt;
    return TerminatedData(text);
  }
  if (type == REG_DWORD) {
    const std::optional<uint64_t> number = ParseWholeNumber(token, 0, 0xFFFFFFFF);
    if (!number) return std::nullopt;
    return DwordData(static_cast<DWORD>(*number));
  }
  return std::nullopt;
}

// One `"name" = TYPE DATA` line.
std::optional<RegistryValue> ParseValueLine(std::string_view line) {
  RegistryValue value;
  // The name is read as quoted text before " = " is looked for, so a name may itself contain " =
  // ".
  if (!ReadQuotedText(&line, &value.name) || line.substr(0, 3) != " = ") return std::nullopt;
  line.remove_prefix(3);
  // The first space ends the type; later ones belong to the data. In `"Batch" = REG_DWORD 1` the
  // rest is `REG_DWORD 1`, the space is at 9 and the data is `1`.
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<DWORD> type = ParseRegistryTypeName(line.substr(0, space));
  if (!type) return std::nullopt;
  value.type = *type;
  std::optional<std::vector<BYTE>> data = ParseDataToken(value.type, line.substr(space + 1));
  if (!data) return std::nullopt;
  value.data = std::move(*data);
  return value;
}

}  // namespace

std::optional<Hive> ParseHiveName(std::string_view name) {
  const std::string upper = UpcaseAscii(name);
  if (upper == "HKCU" || upper == "HKEY_CURRENT_USER") return Hive::kCurrentUser;
  if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE") return Hive::kLocalMachine;
  return std::nullopt;
}

std::optional<RootKey> ParseRootKeyName(std::string_view name) {
  if (const std::optional<Hive> hive = ParseHiveName(name)) return RootKey{*hive, u""};
  const std::string upper = UpcaseAscii(name);
  if (upper == "HKCR" || upper == "HKEY_CLASSES_ROOT") {
    // The path is a view of a constant, so the RootKey may outlive the name it was parsed from.
    return RootKey{Hive::kLocalMachine, kClassesRootPath};
  }
  return std::nullopt;
}

std::string_view HiveLongName(Hive hive) {
  return hive == Hive::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string_view HiveStoreName(Hive hive) {
  return hive == Hive::kCurrentUser ? "registry-hkcu" : "registry-hklm";
}

bool IsValidKeyName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameLength) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit == u'\\' || unit < 0x20 || unit == 0x7F) return false;
    if (IsHighSurrogate(unit)) {
      // A high surrogate must be followed at once by a low one; the pair is then stepped over, so
      // that its second half is not taken for a lone surrogate.
      if (i + 1 == name.size() || !IsLowSurrogate(name[i + 1])) return false;
      ++i;
    } else if (IsLowSurrogate(unit)) {
      return false;
    }
  }
  return true;
}

bool IsValidKeyPath(std::u16string_view path) {
  while (!path.empty()) {
    const size_t separator = path.find(u'\\');
    // A leading or doubled "\" shows up here as an empty name. With no separator left, substr up
    // to npos takes the whole rest.
    if (!IsValidKeyName(path.substr(0, separator))) return false;
    if (separator == std::u16string_view::npos) break;
    path.remove_prefix(separator + 1);
    if (path.empty()) return false;  // a trailing separator
  }
  return true;
}

// Parent lookups use at(), which throws for a missing key, so the root must be filed before any
// other key.
RegistryHive::RegistryHive() { keys_.emplace(std::u16string(), Key{}); }

bool RegistryHive::Parse(std::string_view text, std::string* error) {
  // Lines are filed in a separate hive that replaces keys_ after the last one has passed, so an
  // error part way changes nothing.
  RegistryHive parsed;
  // Every filed key but the root has a line of its own; the root is filed
  // from the start, so whether it had a line is kept apart.
  bool root_listed = false;
  Key* current = nullptr;
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    const auto fail = [&](const std::string& problem) {
      *error = "line " + std::to_string(lines.line_number()) + ": " + problem;
      return false;
    };
    // front() needs a line with at least one character, so Next must not hand out empty ones.
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return fail("a key line must end in ']'");
      const std::optional<std::u16string> path = WideFromUtf8(line.substr(1, line.size() - 2));
      if (!path || !IsValidKeyPath(*path)) return fail("bad key path");
      std::u16string upper = UpcaseName(*path);
      // The root is in the map from the start, so count() would report even its first line as a
      // repeat.
      const bool listed_before = upper.empty() ? root_listed : parsed.keys_.count(upper) != 0;
      if (listed_before) return fail("key listed twice");
      root_listed = root_listed || upper.empty();
      // Hives are written parent first. Creating missing parents from one
      // line would store a path for each level, quadratic in the line.
      const size_t parent_end = upper.rfind(u'\\');
      // For "SOFTWARE\MAKER" parent_end is 8 and "SOFTWARE" must be filed. A path without "\"
      // hangs below the root and needs no check.
      if (parent_end != std::u16string::npos &&
          parsed.keys_.count(upper.substr(0, parent_end)) == 0) {
        return fail("a key must follow its parent");
      }
      // The parent exists, so only this key is new: walking the path from
      // the root on every line would be quadratic in a deep chain's depth.
      current = &parsed.AddListedKey(*path, std::move(upper), parent_end);
      continue;
    }
    if (!current) return fail("a value before the first key");
    std::optional<RegistryValue> value = ParseValueLine(line);
    if (!value) return fail("expected '\"name\" = TYPE DATA'");
    std::u16string upper_name = UpcaseName(value->name);
    // emplace refuses a name that is already filed, so "Batch" and "BATCH" in one key are a
    // repeat.
    if (!current->values.emplace(std::move(upper_name), std::move(*value)).second) {
      return fail("value listed twice");
    }
  }
  keys_ = std::move(parsed.keys_);
  return true;
}

std::string RegistryHive::Text(Hive hive) const {
  std::string text = "# Registry hive " + std::string(HiveLongName(hive)) +
                     " of this simulated machine; one [key] a section, its values below it.\n";
  // A path sorts before any longer path that starts with it, so parents are written ahead of their
  // subkeys, as Parse demands.
  for (const auto& [upper_path, key] : keys_) {
    // The root key is implied unless it holds values.
    if (upper_path.empty() && key.values.empty()) continue;
    text += "\n[" + Utf8FromWide(key.path) + "]\n";
    for (const auto& [upper_name, value] : key.values) {
      text += QuoteText(value.name) + " = " + RegistryTypeName(value.type) + " " +
              ValueDataText(value.type, value.data, QuoteText) + "\n";
    }
  }
  return text;
}

std::optional<std::u16string> RegistryHive::FindKey(std::u16string_view path) const {
  const auto found = keys_.find(UpcaseName(path));
  if (found == keys_.end()) return std::nullopt;
  return found->second.path;
}

RegistryHive::Key& RegistryHive::AddListedKey(std::u16string_view path, std::u16string upper,
                                             size_t parent_end) {
  // A line for the root files nothing new; it gives back the existing entry so that values can be
  // added to it.
  if (upper.empty()) return keys_.at(upper);
  const bool top_level = parent_end == std::u16string::npos;
  const Key& parent = keys_.at(top_level ? std::u16string() : upper.substr(0, parent_end));
  std::u16string own_path = parent.path;
  if (!top_level) own_path += u'\\';
  // parent_end was found in the upper-cased path but cuts the original one, so UpcaseName must
  // keep the number of units. With the parent stored as "Software", the line "SOFTWARE\Maker" is
  // filed as "Software\Maker".
  own_path += path.substr(top_level ? 0 : parent_end + 1);
  return keys_.emplace(std::move(upper), Key{std::move(own_path), {}}).first->second;
}

// Walks the path one name at a time from the top, filing each missing level. For "A\B" the first
// pass handles "A" (start 0, name_end 1) and the second "A\B" (start 2, name_end 3). An empty path
// skips the loop and returns false.
bool RegistryHive::CreateKey(std::u16string_view path) {
  bool created = false;
  size_t name_end = 0;
  while (name_end < path.size()) {
    // name_end is 0 just on the first pass, since a valid path has no empty name; later passes
    // start after the "\".
    const size_t start = name_end == 0 ? 0 : name_end + 1;
    name_end = path.find(u'\\', start);
    if (name_end == std::u16string_view::npos) name_end = path.size();
    const std::u16string_view prefix = path.substr(0, name_end);
    std::u16string upper = UpcaseName(prefix);
    if (keys_.count(upper) != 0) {
      // The result speaks for the last level, so each pass overwrites the answer of the one
      // before.
      created = false;
      continue;
    }
    // Each new key hangs below its parent as the parent is spelt.
    const Key& parent = keys_.at(UpcaseName(path.substr(0, start == 0 ? 0 : start - 1)));
    std::u16string own_path = parent.path;
    if (!own_path.empty()) own_path += u'\\';
    own_path += path.substr(start, name_end - start);
    keys_.emplace(std::move(upper), Key{std::move(own_path), {}});
    created = true;
  }
  return created;
}

const RegistryValue* RegistryHive::FindValue(std::u16string_view key_path,
                                             std::u16string_view name) const {
  const auto key = keys_.find(UpcaseName(key_path));
  if (key == keys_.end()) return nullptr;
  const auto value = key->second.values.find(UpcaseName(name));
  // The pointer leads into the hive: removing the key or a successful Parse ends its life, and
  // SetValue on the same name changes what it points to.
  return value == key->second.values.end() ? nullptr : &value->second;
}

bool RegistryHive::SetValue(std::u16string_view key_path, RegistryValue value) {
  const auto key = keys_.find(UpcaseName(key_path));
  if (key == keys_.end()) return false;
  auto [slot, added] = key->second.values.try_emplace(UpcaseName(value.name));
  // The old spelling is rescued before the slot is overwritten: setting "batch" over "Batch"
  // leaves "Batch".
  if (!added) value.name = std::move(slot->second.name);
  slot->second = std::move(value);
  return true;
}

std::vector<std::u16string> RegistryHive::SubkeyNames(std::u16string_view key_path) const {
  std::vector<std::u16string> names;
  std::u16string prefix = UpcaseName(key_path);
  if (keys_.count(prefix) == 0) return names;
  // With the separator added, "SOFTWARE" does not match "SOFTWARE2".
  if (!prefix.empty()) prefix += u'\\';
  // Every key below this one files right after it, deeper keys among them.
  for (auto below = keys_.lower_bound(prefix);
       below != keys_.end() && below->first.compare(0, prefix.size(), prefix) == 0; ++below) {
    if (below->first.find(u'\\', prefix.size()) != std::u16string::npos) continue;
    // The name is cut from the end of the stored path, by its length in the upper-cased one:
    // "SOFTWARE\MAKER" has 14 units and the prefix 9, so the last 5 of "Software\Maker" give
    // "Maker".
    names.push_back(below->second.path.substr(below->second.path.size() -
                                              (below->first.size() - prefix.size())));
  }
  return names;
}

bool RegistryHive::RemoveKey(std::u16string_view key_path) {
  const std::u16string upper = UpcaseName(key_path);
  if (upper.empty()) return false;
  const auto key = keys_.find(upper);
  if (key == keys_.end()) return false;
  // Its subkeys would file from "<key>\" on, after keys such as "<key> 2".
  const auto first_below = keys_.lower_bound(upper + u'\\');
  if (first_below != keys_.end() &&
      first_below->first.compare(0, upper.size() + 1, upper + u'\\') == 0) {
    // Erasing a key with subkeys would leave them without a parent, and the next CreateKey below
    // that gap could not rely on it.
    return false;
  }
  keys_.erase(key);
  return true;
}

}  // namespace kq
