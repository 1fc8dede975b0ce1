// Registrations under HKEY_CLASSES_ROOT for tests: ProgIDs for COM and
// commands for the shell's verbs, written to the machine root in use.
#pragma once

#include <string>

namespace kqtest {

// Writes `text` as the default value (REG_SZ) of HKCR\<key>, creating the
// key; false when the registry refuses.
bool SetClassesRootText(const std::u16string& key, const std::u16string& text);

// Makes `command` the command line of `verb` on files of `extension`:
// HKCR\.<extension> names `file_class`, whose shell\<verb>\command key holds
// the command.
bool RegisterShellCommand(const std::u16string& extension, const std::u16string& file_class,
                          const std::u16string& verb, const std::u16string& command);

}  // namespace kqtest
