// The user of `kq-machine run`: the steps from --script FILE, or from
// standard input as they arrive, go to the machine root's store
// "user-script.run-PID" of this run, which the programs' user reads
// (user_presence.h).
#pragma once

#include <optional>
#include <string>

namespace kq_machine {

// Prepares the script and points the programs run from here at it; false
// with a message when the root cannot take it.
bool StartUserScript(const std::optional<std::string>& script_file, std::string* error);

// The message of a step that could not be done, once one failed.
std::optional<std::string> UserFailure();

}  // namespace kq_machine
