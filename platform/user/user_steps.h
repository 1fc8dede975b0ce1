// The user's commands, one a line:
//   wait dialog ID | wait title TEXT | wait msgbox [TEXT] | click ID
//   select ID ROW | type ID TEXT | key ESC|ENTER|TAB|SPACE | hover ID
//   leave | answer yes|no|ok|cancel | snap NAME | snap-screen NAME
// Blank lines and lines starting with '#' are no steps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq {

struct UserStep {
  enum Kind {
    kWaitDialog,
    kWaitTitle,
    kWaitMessageBox,
    kClick,
    kSelect,
    kType,
    kKey,
    kHover,
    kLeave,
    kAnswer,
    kSnap,
    kSnapScreen,
  } kind;
  int id = 0;
  int row = 0;
  // A title, a box's text, what to type, a key, an answer or a snapshot's
  // name.
  std::string text;

  bool is_wait() const { return kind <= kWaitMessageBox; }
};

// Nullopt, with a message naming the fault, for a line that is no step.
std::optional<UserStep> ParseUserStep(std::string_view line, std::string* error);

// Whether a script line holds a step at all.
bool IsStepLine(std::string_view line);

}  // namespace kq
