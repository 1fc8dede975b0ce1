/*
 * Interprets attribute patterns directly from their text, storing nothing between calls. Splitting
 * a pattern into elements looks only at the element letters and closing brackets; the entries
 * inside a group are parsed when a value is checked or printed. Both of those go through
 * for_each_translator, which hands entries to a visitor one by one, so a malformed entry raises
 * its error only when the walk gets that far.
 */
#include "jpeg2000/params/attribute_pattern.h"

#include <cstdlib>
#include <cstring>

#include "jpeg2000/codestream/messages.h"

namespace {

constexpr int kMaxTranslatorName = 79;

struct translator_entry {
  char name[kMaxTranslatorName + 1];
  int32_t value;
  // Points into the pattern itself, so it is valid only as long as that text is.
  const char* delimiter;  // the separator, ")" or "]" after the value
};

bool ends_translator(char c, char separator) { return c == separator || c == ')' || c == ']'; }

[[noreturn]] void report_translator_error(const char* problem, const char* entry_start) {
  report_core_error(problem, " Problem encountered at: \"", entry_start, "\".");
}

// Reads NAME=value at `position`, which lies just inside the group or after
// a separator.
translator_entry read_translator_entry(const char* position, char separator) {
  // Zero-filled, which also terminates the name: at most 79 characters are stored and the last
  // byte stays 0.
  translator_entry entry{};
  const char* cursor = position;
  int length = 0;
  while (*cursor != '=') {
    // Stopping at a delimiter keeps the search from borrowing the '=' of the next entry. An empty
    // group fails here too.
    if (*cursor == '\0' || ends_translator(*cursor, separator)) {
      report_translator_error(
          "String translators in code-stream attribute descriptions must contain an '=' "
          "sign!",
          position);
    }
    if (length == kMaxTranslatorName) {
      core_error message;
      message << "String translators in code-stream attribute descriptions may not exceed "
              << kMaxTranslatorName << " characters in length! Problem encountered at: \""
              << position << "\".";
      message.end();
    }
    entry.name[length++] = *cursor++;
  }
  ++cursor;
  char* after = nullptr;
  const long value = std::strtol(cursor, &after, 10);
  // Rejects a missing number, trailing characters such as in "A=1x", and, where long is wider than
  // 32 bits, values that would be cut by the conversion below.
  if (after == cursor || !ends_translator(*after, separator) || value < INT32_MIN ||
      value > INT32_MAX) {
    report_translator_error(
        "String translators in code-stream attribute descriptions must be identified with "
        "integers and correctly delimited!",
        position);
  }
  entry.value = int32_t(value);
  entry.delimiter = after;
  return entry;
}

// Calls `visit(entry)` for every entry of the group at `element` until it
// answers false.
template <typename Visit>
void for_each_translator(const char* element, Visit visit) {
  const char separator = *element == '(' ? ',' : '|';
  const char* position = element + 1;
  for (;;) {
    const translator_entry entry = read_translator_entry(position, separator);
    if (!visit(entry)) return;
    // An accepted delimiter other than the separator is a closing bracket. In "(A=1,B=2)" the
    // first entry ends at ',' and the walk resumes at 'B'; the second ends at ')' and the walk
    // stops.
    if (*entry.delimiter != separator) return;
    position = entry.delimiter + 1;
  }
}

// The position after the element at `element`, or null when it is unknown
// or its group is not closed.
const char* skip_element(const char* element) {
  if (*element == 'I' || *element == 'B' || *element == 'F') return element + 1;
  if (*element != '(' && *element != '[') return nullptr;
  // The first closing bracket ends the group, so groups can't nest.
  const char* close = std::strchr(element, *element == '(' ? ')' : ']');
  return close ? close + 1 : nullptr;
}

}  // namespace

int count_pattern_fields(const char* pattern) {
  int count = 0;
  // An element is counted only after it was skipped: "BB" gives 2, "II(A=1)" gives 3 and an empty
  // pattern 0.
  for (const char* cursor = pattern; *cursor; ++count) {
    cursor = skip_element(cursor);
    if (!cursor) return -1;
  }
  return count;
}

const char* pattern_field(const char* pattern, int field) {
  const char* cursor = pattern;
  // Relies on a pattern that count_pattern_fields accepts, because a null from skip_element would
  // be dereferenced by the loop test. A negative field skips the loop and yields null.
  for (; *cursor && field > 0; --field) cursor = skip_element(cursor);
  return *cursor && field == 0 ? cursor : nullptr;
}

void check_group_value(const char* element, int32_t value, const char* attribute) {
  if (*element == '(') {
    bool found = false;
    for_each_translator(element, [&](const translator_entry& entry) {
      found = entry.value == value;
      return !found;
    });
    if (!found) {
      report_core_error(
          "Attempting to set a code-stream attribute field using an integer value which does "
          "not match any of the defined translation values for the field!\nThe attribute name "
          "is \"",
          attribute, "\".");
    }
    return;
  }
  uint32_t covered = 0;
  for_each_translator(element, [&](const translator_entry& entry) {
    const uint32_t flag = uint32_t(entry.value);
    // A flag counts only when all its bits are in the value. With flags 1, 2 and 4, the value 5 is
    // covered by 1 and 4, while 9 leaves bit 8 uncovered and is refused. Zero needs no flag and
    // passes.
    if ((flag & uint32_t(value)) == flag) covered |= flag;
    return true;
  });
  if (covered != uint32_t(value)) {
    report_core_error(
        "Attempting to set a code-stream attribute field using an integer value which is "
        "incompatible with the flags defined for the field!\nThe attribute name is \"",
        attribute, "\".");
  }
}

void put_group_text(message_sink& sink, const char* element, int32_t value) {
  if (*element == '(') {
    translator_entry shown{};
    for_each_translator(element, [&](const translator_entry& entry) {
      // Overwritten on each visit, so without a match the last entry remains.
      shown = entry;
      return entry.value != value;
    });
    sink.put_text(shown.name);
    return;
  }
  if (value == 0) {
    sink.put_text("0");
    return;
  }
  uint32_t covered = 0;
  for_each_translator(element, [&](const translator_entry& entry) {
    const uint32_t flag = uint32_t(entry.value);
    // The second test skips flags that add no new bit, so overlapping entries aren't named twice.
    // Value 6 over "[A=1|B=2|C=4]" is written as "B,C".
    if ((flag & uint32_t(value)) == flag && (flag & ~covered) != 0) {
      if (covered != 0) sink.put_text(",");
      sink.put_text(entry.name);
      covered |= flag;
    }
    return covered != uint32_t(value);
  });
}
