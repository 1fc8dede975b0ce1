/*
 * Reads the settings on first use and then hands out the same object. Callers share ownership, so
 * a reload leaves the settings they already hold intact.
 */
#include "platform/machine/machine_settings.h"

#include <errno.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/machine/machine_root.h"

namespace kq {
namespace {

std::mutex settings_mutex;
std::shared_ptr<const SettingsFile> current_settings;

std::shared_ptr<const SettingsFile> ReadMachineSettings() {
  auto settings = std::make_shared<SettingsFile>();
  std::string root;
  std::string error;
  if (!LocateMachineRoot(&root, &error) || !PrepareMachineRoot(root, &error) ||
      !settings->Load(MachineRootEntry(root, kSettingsFileName), &error)) {
    std::fprintf(stderr, "%s: %s; using the default settings\n", program_invocation_short_name,
                 error.c_str());
    // A fresh object, so nothing that a failed Load put into the first one is used.
    return std::make_shared<SettingsFile>();
  }
  return settings;
}

}  // namespace

std::shared_ptr<const SettingsFile> CurrentMachineSettings() {
  // Held during the read too, so threads that arrive together cause one read and one message.
  std::lock_guard<std::mutex> lock(settings_mutex);
  if (!current_settings) current_settings = ReadMachineSettings();
  return current_settings;
}

void ReloadMachineSettings() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  current_settings.reset();
}

}  // namespace kq
