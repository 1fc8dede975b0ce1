#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "platform/user/dialogs.h"

namespace {

thread_local DWORD extended_error = 0;

// Longer answers fit no buffer: Windows' longest path has 32767 characters.
constexpr size_t kLongestAnswer = 32767;

struct Answer {
  std::string text;
  bool too_long = false;
};

// One line of standard input without its line end; nullopt at the end of the
// input. Only the first kLongestAnswer bytes are kept, so a hostile input
// cannot make the line grow without bound.
std::optional<Answer> ReadAnswer() {
  Answer answer;
  bool read_any = false;
  for (int c; (c = std::getc(stdin)) != EOF;) {
    read_any = true;
    if (c == '\n') break;
    if (answer.text.size() < kLongestAnswer) {
      answer.text.push_back(static_cast<char>(c));
    } else {
      answer.too_long = true;
    }
  }
  if (!read_any) return std::nullopt;
  if (!answer.text.empty() && answer.text.back() == '\r') answer.text.pop_back();
  // A terminal shows what was typed; answers from a file or a pipe are
  // shown here, so that what follows starts on a line of its own.
  if (!isatty(STDIN_FILENO)) std::fprintf(stderr, "%s\n", answer.text.c_str());
  return answer;
}

void MakeAbsolute(std::string* path) {
  if ((*path)[0] == '/') return;
  // Left relative if the current folder is gone: it still names the same file.
  if (char* folder = getcwd(nullptr, 0)) {
    *path = std::string(folder) + (std::strcmp(folder, "/") == 0 ? "" : "/") + *path;
    std::free(folder);
  }
}

void AddDefaultExtension(std::string* path, LPCSTR extension) {
  if (!extension || !*extension) return;
  const size_t name_start = path->rfind('/') + 1;  // npos + 1 is 0
  if (path->find('.', name_start) != std::string::npos) return;
  *path += '.';
  *path += extension;
}

bool IsExistingFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

void ShowPrompt(const char* title, const std::string& initial_name) {
  std::fprintf(stderr, "%s\n", title);
  if (!initial_name.empty()) std::fprintf(stderr, "Suggested name: %s\n", initial_name.c_str());
  std::fputs("File name: ", stderr);
  std::fflush(stderr);
}

BOOL Fail(DWORD error) {
  extended_error = error;
  return FALSE;
}

BOOL RunFileDialog(LPOPENFILENAMEA dialog, const char* default_title) {
  if (!dialog) return Fail(CDERR_INITIALIZATION);
  if (dialog->lStructSize != OPENFILENAME_SIZE_VERSION_400A &&
      dialog->lStructSize != sizeof(OPENFILENAMEA)) {
    return Fail(CDERR_STRUCTSIZE);
  }
  const DWORD buffer_size = dialog->lpstrFile ? dialog->nMaxFile : 0;
  // No answer fits: asking would only refuse every one.
  if (buffer_size == 0) return Fail(FNERR_BUFFERTOOSMALL);
  const std::string initial_name(dialog->lpstrFile, strnlen(dialog->lpstrFile, buffer_size));
  const char* title = dialog->lpstrTitle ? dialog->lpstrTitle : default_title;

  for (;;) {
    ShowPrompt(title, initial_name);
    std::optional<Answer> answer = ReadAnswer();
    if (!answer || answer->text.empty()) return Fail(0);  // Cancel

    std::string path = std::move(answer->text);
    MakeAbsolute(&path);
    AddDefaultExtension(&path, dialog->lpstrDefExt);
    // A name is refused, and asked for again, when it does not fit the
    // caller's buffer or is longer than a Windows path may be.
    if (answer->too_long || path.size() >= std::min<size_t>(buffer_size, MAX_PATH)) {
      std::fputs("The file name is too long.\nType a shorter name and try again.\n", stderr);
      continue;
    }
    if ((dialog->Flags & OFN_FILEMUSTEXIST) && !IsExistingFile(path)) {
      std::fprintf(stderr, "%s\nFile not found.\nCheck the file name and try again.\n",
                   path.c_str());
      continue;
    }
    std::memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    extended_error = 0;
    return TRUE;
  }
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog) { return RunFileDialog(dialog, "Open"); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog) { return RunFileDialog(dialog, "Save As"); }

DWORD CommDlgExtendedError() { return extended_error; }
