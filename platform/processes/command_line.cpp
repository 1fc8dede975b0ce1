/*
 * Walks the line once with an index that each helper takes and returns moved forward. The
 * program's name is read by a simpler rule than the arguments after it, so the two readers are not
 * interchangeable.
 */
#include "platform/processes/command_line.h"

namespace kq {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

size_t SkipBlanks(std::u16string_view line, size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// The program's name: quotes only protect blanks.
size_t ReadProgram(std::u16string_view line, size_t at, std::u16string* program) {
  bool quoted = false;
  for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at) {
    if (line[at] == u'"') {
      quoted = !quoted;
    } else {
      *program += line[at];
    }
  }
  return at;
}

size_t ReadArgument(std::u16string_view line, size_t at, std::u16string* argument) {
  bool quoted = false;
  while (at < line.size() && (quoted || !IsBlank(line[at]))) {
    const char16_t c = line[at];
    if (c == u'\\') {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == u'\\') {
        ++backslashes;
        ++at;
      }
      // Three backslashes and a quote give one backslash and a literal quote. Two give one
      // backslash and leave the quote for the next turn, where it opens or closes a quoted part.
      if (at < line.size() && line[at] == u'"') {
        argument->append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          *argument += u'"';
          ++at;
        }
      } else {
        argument->append(backslashes, u'\\');
      }
    } else if (c == u'"') {
      if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
        *argument += u'"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      *argument += c;
      ++at;
    }
  }
  return at;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  size_t at = SkipBlanks(line, 0);
  if (at == line.size()) return arguments;
  arguments.emplace_back();
  at = SkipBlanks(line, ReadProgram(line, at, &arguments.back()));
  while (at < line.size()) {
    // Blanks were skipped before each turn, so ReadArgument consumes at least one character and
    // the loop ends. A lone pair of quotes still yields an empty argument.
    arguments.emplace_back();
    at = SkipBlanks(line, ReadArgument(line, at, &arguments.back()));
  }
  return arguments;
}

}  // namespace kq
