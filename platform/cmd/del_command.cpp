/*
 * Splits a shell command into words and carries out its deletions. RunDel sorts the words into
 * options and names, then hands each name to DeleteOne, which tries a plain delete, retries a
 * read-only file under force, and reports what remains.
 */
#include "platform/cmd/del_command.h"

#include <cstdio>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/file_system.h"
#include "platform/text/wide_case.h"

namespace kq_cmd {
namespace {

// Only the word is upcased, so the option must be passed in capitals.
bool IsOption(const std::string& word, std::string_view option) {
  return kq::UpcaseAscii(word) == option;
}

// The reason a name stays, as the shell words it.
void ReportFailure(const std::string& name, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    std::fprintf(stderr, "Could Not Find %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "%s\nAccess is denied.\n", name.c_str());
  }
}

bool DeleteOne(const std::string& name, bool force) {
  if (DeleteFileA(name.c_str())) return true;
  // Saved before GetFileAttributesA, which may replace the thread's last error.
  DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(name.c_str());
  // The retry needs a denied delete of an existing read-only file. Directories are excluded, so
  // their attributes stay untouched.
  if (force && error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(name.c_str())) {
      return true;
    }
    error = GetLastError();
  }
  ReportFailure(name, error);
  return false;
}

}  // namespace

std::vector<std::string> SplitShellWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Tracks whether a word has begun, even an empty one: a pair of quotes alone yields an empty
  // word, while repeated blanks yield none. Quotes may open inside a word, so a" "b is the single
  // word a b.
  bool in_word = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

int RunDel(const std::vector<std::string>& words) {
  bool force = false;
  std::vector<std::string> names;
  // All words are read before anything is deleted, so /F counts even after the names.
  for (const std::string& word : words) {
    if (IsOption(word, "/F")) {
      force = true;
    } else if (!IsOption(word, "/Q")) {
      names.push_back(word);
    }
  }
  if (names.empty()) {
    std::fputs("The syntax of the command is incorrect.\n", stderr);
    return 1;
  }
  int status = 0;
  for (const std::string& name : names) {
    // A failure is remembered but does not stop the remaining names.
    if (!DeleteOne(name, force)) status = 1;
  }
  return status;
}

}  // namespace kq_cmd
