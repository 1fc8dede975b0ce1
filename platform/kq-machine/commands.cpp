/*
 * Answers the root, init and settings commands, and gives the other commands the store check they
 * make before acting. Settings travel one path: the root is located and prepared, the file is
 * loaded into a SettingsFile, changes are made in memory, and Save writes them back to the path
 * they were loaded from. Nothing reaches the file before that Save, so a refused value leaves it
 * as it was. init goes on to reload the settings and seed the machine, in that order, because the
 * seeding reads the reloaded values.
 */
#include "platform/kq-machine/commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/files/short_names.h"
#include "platform/kq-machine/machine_files.h"
#include "platform/kq-machine/refusal.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/settings_file.h"
#include "platform/machine/settings_table.h"
#include "platform/spooler/spooler_faults.h"

namespace kq_machine {
namespace {

// Locates and prepares the root and loads its settings.
bool OpenSettings(kq::SettingsFile* settings, std::string* path, std::string* error) {
  std::string root;
  // The first step to fail fills in the error and stops the rest, and *path is then left
  // untouched.
  if (!kq::LocateMachineRoot(&root, error) || !kq::PrepareMachineRoot(root, error)) return false;
  *path = kq::MachineRootEntry(root, kq::kSettingsFileName);
  return settings->Load(*path, error);
}

// "KEY = VALUE" and what follows it on the line.
void PrintSetting(const kq::SettingsFile& settings, std::string_view key, const std::string& note) {
  const std::string_view value = settings.Value(key);
  // A string_view need not end in a null character, so each length is passed as the precision,
  // which printf takes as an int.
  std::printf("%.*s = %.*s%s\n", static_cast<int>(key.size()), key.data(),
              static_cast<int>(value.size()), value.data(), note.c_str());
}

}  // namespace

bool CheckMachineStores(std::string* error) {
  kq::SettingsFile settings;
  std::string path;
  kq::ShortNameStore aliases;
  // Both objects are thrown away: loading them is the test, and the first one that fails to load
  // supplies the message.
  return OpenSettings(&settings, &path, error) && aliases.Load(error);
}

int RunRoot(const std::vector<std::string>& operands) {
  if (!operands.empty()) return UsageError("'root' takes no arguments");
  std::string root;
  std::string error;
  if (!kq::LocateMachineRoot(&root, &error)) return Refuse(error);
  std::printf("%s\n", root.c_str());
  return kSuccess;
}

int RunInit(const std::vector<std::string>& operands) {
  // Every pair is checked before the root is touched.
  std::vector<std::pair<std::string, std::string>> pairs;
  kq::SettingsFile checker;
  std::string error;
  for (const std::string& operand : operands) {
    // The split is at the first '=', so "A=B=C" gives the key "A" and the value "B=C", and "A="
    // gives "A" an empty value.
    const size_t equals = operand.find('=');
    if (equals == std::string::npos) {
      return UsageError("expected KEY=VALUE, found " + kq::QuoteForMessage(operand));
    }
    pairs.emplace_back(operand.substr(0, equals), operand.substr(equals + 1));
    // The checker is never saved. It puts each pair through the same Set that the real settings
    // get below, so a bad third pair is refused before the first has changed anything.
    if (!checker.Set(pairs.back().first, pairs.back().second, &error)) return Refuse(error);
  }

  kq::SettingsFile settings;
  std::string path;
  if (!OpenSettings(&settings, &path, &error)) return Refuse(error);
  for (const auto& [key, value] : pairs) {
    if (!settings.Set(key, value, &error)) return Refuse(error);
  }
  // One Save covers all the pairs. A plain "init" has none and does not rewrite the file.
  if (!pairs.empty() && !settings.Save(path, &error)) return Refuse(error);
  // SeedMachine takes its folders from the current machine settings, so without this reload it
  // could work from values read before the Save.
  kq::ReloadMachineSettings();
  if (!CheckMachineStores(&error) || !SeedMachine(&error)) return Refuse(error);
  return kSuccess;
}

int RunSettings(const std::vector<std::string>& operands) {
  if (operands.size() > 2) return UsageError("'settings' takes at most KEY and VALUE");
  // "unset KEY" removes the key from the file; no setting is named "unset".
  const bool unset = operands.size() == 2 && operands[0] == "unset";
  // In "unset KEY" the key is the second operand, in "KEY" and "KEY VALUE" the first. A lone
  // "unset" is taken as a key and looked up as one.
  const std::string* key = operands.empty() ? nullptr : &operands[unset ? 1 : 0];
  if (key && !kq::FindSetting(*key)) return Refuse(kq::UnknownSettingMessage(*key));

  kq::SettingsFile settings;
  std::string path;
  std::string error;
  if (!OpenSettings(&settings, &path, &error)) return Refuse(error);

  if (!key) {
    for (size_t i = 0; i < kq::SettingDefinitionCount(); ++i) {
      PrintSetting(settings, kq::SettingDefinitions()[i].key, "");
    }
    for (size_t i = 0; i < kq::SpoolerFailurePointCount(); ++i) {
      const kq::SpoolerFailurePoint& point = kq::SpoolerFailurePoints()[i];
      // A failure point's key is the prefix followed by its function's name, the form that the
      // reset of the count below takes apart again.
      PrintSetting(settings, std::string(kq::kSpoolerFailurePrefix) + std::string(point.function),
                   "  # fails: " + std::string(point.effect));
    }
    return kSuccess;
  }
  if (operands.size() == 1) {
    const std::string_view value = settings.Value(*key);
    std::printf("%.*s\n", static_cast<int>(value.size()), value.data());
    return kSuccess;
  }
  const bool changed =
      unset ? settings.Unset(*key, &error) : settings.Set(*key, operands[1], &error);
  if (!changed || !settings.Save(path, &error)) return Refuse(error);
  // A failure given anew counts its calls from the start.
  if (kq::IsSpoolerFailureKey(*key) &&
      !kq::ForgetFailureCount(std::string_view(*key).substr(kq::kSpoolerFailurePrefix.size()),
                              &error)) {
    return Refuse(error);
  }
  return kSuccess;
}

}  // namespace kq_machine
