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

namespace kq_machine {
namespace {

// Locates and prepares the root and loads its settings.
bool OpenSettings(kq::SettingsFile* settings, std::string* path, std::string* error) {
  std::string root;
  if (!kq::LocateMachineRoot(&root, error) || !kq::PrepareMachineRoot(root, error)) return false;
  *path = kq::MachineRootEntry(root, kq::kSettingsFileName);
  return settings->Load(*path, error);
}

}  // namespace

bool CheckMachineStores(std::string* error) {
  kq::SettingsFile settings;
  std::string path;
  kq::ShortNameStore aliases;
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
    const size_t equals = operand.find('=');
    if (equals == std::string::npos) {
      return UsageError("expected KEY=VALUE, found " + kq::QuoteForMessage(operand));
    }
    pairs.emplace_back(operand.substr(0, equals), operand.substr(equals + 1));
    if (!checker.Set(pairs.back().first, pairs.back().second, &error)) return Refuse(error);
  }

  kq::SettingsFile settings;
  std::string path;
  if (!OpenSettings(&settings, &path, &error)) return Refuse(error);
  for (const auto& [key, value] : pairs) {
    if (!settings.Set(key, value, &error)) return Refuse(error);
  }
  if (!pairs.empty() && !settings.Save(path, &error)) return Refuse(error);
  kq::ReloadMachineSettings();
  if (!CheckMachineStores(&error) || !SeedMachine(&error)) return Refuse(error);
  return kSuccess;
}

int RunSettings(const std::vector<std::string>& operands) {
  if (operands.size() > 2) return UsageError("'settings' takes at most KEY and VALUE");
  if (!operands.empty() && !kq::FindSetting(operands[0])) {
    return Refuse(kq::UnknownSettingMessage(operands[0]));
  }

  kq::SettingsFile settings;
  std::string path;
  std::string error;
  if (!OpenSettings(&settings, &path, &error)) return Refuse(error);

  if (operands.empty()) {
    for (size_t i = 0; i < kq::SettingDefinitionCount(); ++i) {
      const std::string_view key = kq::SettingDefinitions()[i].key;
      const std::string_view value = settings.Value(key);
      std::printf("%.*s = %.*s\n", static_cast<int>(key.size()), key.data(),
                  static_cast<int>(value.size()), value.data());
    }
    return kSuccess;
  }
  if (operands.size() == 1) {
    const std::string_view value = settings.Value(operands[0]);
    std::printf("%.*s\n", static_cast<int>(value.size()), value.data());
    return kSuccess;
  }
  if (!settings.Set(operands[0], operands[1], &error)) return Refuse(error);
  if (!settings.Save(path, &error)) return Refuse(error);
  return kSuccess;
}

}  // namespace kq_machine
