/*
 * Turns the lines of a user's script into steps, keeping no state between lines. ParseUserStep
 * cuts the command word off the trimmed line, and each command's branch then takes its arguments
 * from the same shrinking view. Words left over are a fault unless the command ends in free text.
 * IsStepLine is the cheap test that tells blank lines and remarks from steps without parsing them.
 */
#include "platform/user/user_steps.h"

#include "platform/machine/setting_values.h"
#include "platform/user/snapshot.h"

namespace kq {
namespace {

// Removes the word and just one blank after it, so further blanks stay in the rest: "5  hi" gives
// "5" and leaves " hi". At the end of the line the word is empty. A tab does not separate words.
std::string_view NextWord(std::string_view* line) {
  while (!line->empty() && line->front() == ' ') line->remove_prefix(1);
  const size_t blank = line->find(' ');
  const std::string_view word = line->substr(0, blank);
  line->remove_prefix(blank == std::string_view::npos ? line->size() : blank + 1);
  return word;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The '\r' is what a line ended by "\r\n" keeps after being split at '\n'.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The range is that of a 16-bit control id, so 70000 is refused.
std::optional<int> Number(std::string_view word) {
  const auto value = ParseWholeNumber(word, 0, 0xFFFF);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

bool IsStepLine(std::string_view line) {
  line = Trimmed(line);
  return !line.empty() && line.front() != '#';
}

std::optional<UserStep> ParseUserStep(std::string_view line, std::string* error) {
  std::string_view rest = Trimmed(line);
  const std::string_view command = NextWord(&rest);
  // The kind is a placeholder: each command sets its own, and an unknown one fails.
  UserStep step{UserStep::kClick, 0, 0, {}};
  // Needs a non-null `error`. It returns std::nullopt so that a branch can report and leave in one
  // statement.
  const auto fail = [&](const std::string& why) {
    *error = why + ": '" + std::string(Trimmed(line)) + "'";
    return std::nullopt;
  };
  const auto take_id = [&]() {
    const std::optional<int> id = Number(NextWord(&rest));
    if (id) step.id = *id;
    return id.has_value();
  };
  if (command == "wait") {
    const std::string_view what = NextWord(&rest);
    if (what == "dialog") {
      step.kind = UserStep::kWaitDialog;
      if (!take_id() || !Trimmed(rest).empty()) return fail("wait dialog takes an id");
    } else if (what == "title") {
      step.kind = UserStep::kWaitTitle;
      step.text = Trimmed(rest);
      if (step.text.empty()) return fail("wait title takes a title");
    } else if (what == "msgbox") {
      // The text is optional here, unlike a title, so an empty one is accepted.
      step.kind = UserStep::kWaitMessageBox;
      step.text = Trimmed(rest);
    } else {
      return fail("wait takes dialog, title or msgbox");
    }
  } else if (command == "click" || command == "hover") {
    step.kind = command == "click" ? UserStep::kClick : UserStep::kHover;
    if (!take_id() || !Trimmed(rest).empty()) return fail(std::string(command) + " takes an id");
  } else if (command == "select") {
    step.kind = UserStep::kSelect;
    // The id must be taken before the row, as both come off the front of `rest`: "select 7 2" is
    // id 7, row 2.
    const std::optional<int> row = take_id() ? Number(NextWord(&rest)) : std::nullopt;
    if (!row || !Trimmed(rest).empty()) return fail("select takes an id and a row");
    step.row = *row;
  } else if (command == "type") {
    step.kind = UserStep::kType;
    if (!take_id()) return fail("type takes an id and a text");
    // May be empty: "type 5" is a valid step. Blanks at the line's end went with the first trim.
    step.text = rest;  // as written, blanks inside kept
  } else if (command == "key") {
    step.kind = UserStep::kKey;
    step.text = Trimmed(rest);
    if (step.text != "ESC" && step.text != "ENTER" && step.text != "TAB" && step.text != "SPACE") {
      return fail("key takes ESC, ENTER, TAB or SPACE");
    }
  } else if (command == "leave") {
    step.kind = UserStep::kLeave;
    if (!Trimmed(rest).empty()) return fail("leave takes nothing");
  } else if (command == "answer") {
    step.kind = UserStep::kAnswer;
    step.text = Trimmed(rest);
    if (step.text != "yes" && step.text != "no" && step.text != "ok" && step.text != "cancel") {
      return fail("answer takes yes, no, ok or cancel");
    }
  } else if (command == "snap" || command == "snap-screen") {
    step.kind = command == "snap" ? UserStep::kSnap : UserStep::kSnapScreen;
    step.text = Trimmed(rest);
    if (!IsValidSnapshotName(step.text)) {
      return fail(std::string(command) +
                  " takes a name of 1 to 64 letters, digits, '-', '_' or '.'");
    }
  } else {
    return fail("unknown command");
  }
  return step;
}

}  // namespace kq
