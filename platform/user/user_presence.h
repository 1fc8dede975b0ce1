// Whether anyone answers this program's windows. A program run by
// `kq-machine run`, or given a script file in KQ_UI_SCRIPT, has the
// machine's user, who reads the script as it grows (while the file
// "<script>.open" exists more may come) and keeps its place in the machine
// root, shared by the programs of one session (KQ_UI_SESSION, which the
// programs this one starts inherit). A test may drive its own windows
// instead (tests/support/scripted_user_driver.h).
#pragma once

#include <string>
#include <string_view>

namespace kq {

inline constexpr char kUiScriptVariable[] = "KQ_UI_SCRIPT";
inline constexpr char kUiSessionVariable[] = "KQ_UI_SESSION";
// "1": print the foreground window after each step, for a person.
inline constexpr char kUiReaderVariable[] = "KQ_UI_READER";
inline constexpr std::string_view kScriptOpenSuffix = ".open";
// The machine root's stores of one session: its place in the script, and
// the message a failed step leaves. Each session has its own, so that runs
// on one machine at once never move or end one another's steps.
std::string UserCursorStore(std::string_view session);
std::string UserFailureStore(std::string_view session);
// A failed step ends the program with this status.
inline constexpr int kUserFailureStatus = 99;

// Starts the script's user on first call when KQ_UI_SCRIPT names one.
bool HasUser();

// A test's own user comes and goes.
void AddInProcessUser();
void RemoveInProcessUser();

}  // namespace kq
