// The command shell's "del": deletes the named files through DeleteFileA,
// names relative to the shell's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq_cmd {

// The words of a command as the shell splits them: blanks separate, double
// quotes group (and are dropped).
std::vector<std::string> SplitShellWords(std::string_view text);

// Runs "del [/f] [/q] names…" on the words after "del". A read-only file
// goes only with /f. What cannot be deleted is named on standard error;
// the status is then 1, else 0.
int RunDel(const std::vector<std::string>& words);

}  // namespace kq_cmd
