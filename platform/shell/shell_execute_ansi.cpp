/*
 * Sorts each request by the text of the file name into one of three routes: a web address becomes
 * a transcript entry, a name ending in .exe goes to CreateProcessA, and the rest is widened and
 * passed to ShellExecuteExW. ShellExecuteA only fills a structure for ShellExecuteExA and folds
 * the outcome into one number. The first two routes return an error code that ShellExecuteExA
 * stores as the last error; the third hands back ShellExecuteExW's own result.
 */
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/windows_path.h"
#include "platform/machine/transcript.h"
#include "platform/processes/create_process.h"
#include "platform/processes/entry.h"
#include "platform/processes/process_records.h"
#include "platform/shell/shell_execute.h"
#include "platform/text/ansi_text.h"
#include "platform/text/wide_case.h"

namespace {

constexpr ULONG kKnownFlags = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         kq::EqualIgnoringCase(kq::WideFromAnsi(text.substr(0, prefix.size())),
                               kq::WideFromAnsi(prefix));
}

bool IsWebAddress(std::string_view file) {
  return StartsWithIgnoringCase(file, "http:") || StartsWithIgnoringCase(file, "https:");
}

bool IsProgram(std::string_view file) {
  // More than 4, so a file named just ".exe" is no program and takes the classes' route.
  return file.size() > 4 &&
         kq::EqualIgnoringCase(kq::WideFromAnsi(file.substr(file.size() - 4)), u".exe");
}

// The default verb is "open".
bool IsOpenVerb(LPCSTR verb) {
  return !verb || verb[0] == '\0' || kq::EqualIgnoringCase(kq::WideFromAnsi(verb), u"open");
}

// This program's name as the transcript shows it.
std::string OwnImageName() {
  kq::ProcessRecord record;
  const std::string name = kq::OwnProcessRecord();
  const bool recorded = !name.empty() && kq::ReadProcessRecord(name, &record);
  // Without a readable process record the name comes from the path of the running image.
  const std::string image = recorded ? record.image : kq::OwnImagePath();
  return std::string(kq::FinalPathPart(image));
}

DWORD OpenWebAddress(const SHELLEXECUTEINFOA& info) {
  if (!IsOpenVerb(info.lpVerb)) return ERROR_NO_ASSOCIATION;
  kq::AppendTranscriptEvent(::getpid(), OwnImageName(), "open", {info.lpFile});
  return ERROR_SUCCESS;
}

DWORD StartProgram(const SHELLEXECUTEINFOA& info, HANDLE* process) {
  kq::MappedPath program;
  // Checked before CreateProcessA, so a missing program creates no process and no handle.
  if (!kq::MapWindowsPath(info.lpFile, &program) || !program.exists) return ERROR_FILE_NOT_FOUND;
  // CreateProcessA gets no application name and takes the program from the start of the line; the
  // quotes keep a path with blanks in one piece.
  std::string line = "\"" + std::string(info.lpFile) + "\"";
  if (info.lpParameters && info.lpParameters[0]) line += " " + std::string(info.lpParameters);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // wShowWindow counts only when this flag is set.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(info.nShow);
  PROCESS_INFORMATION started{};
  const LPCSTR directory = info.lpDirectory && info.lpDirectory[0] ? info.lpDirectory : nullptr;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                      &startup, &started)) {
    return GetLastError();
  }
  // Both handles belong to this function once the process has started: the thread's is closed at
  // once, the process's goes to the caller or is closed too.
  CloseHandle(started.hThread);
  if (process) {
    *process = started.hProcess;
  } else {
    CloseHandle(started.hProcess);
  }
  return ERROR_SUCCESS;
}

// Any other file: the W form's route, with the texts converted.
BOOL ExecuteThroughClasses(SHELLEXECUTEINFOA* info) {
  const bool default_verb = !info->lpVerb || info->lpVerb[0] == '\0';
  // ShellExecuteExW refuses a missing verb, so the default is filled in here.
  const std::u16string verb = kq::WideFromAnsi(default_verb ? "open" : info->lpVerb);
  const std::u16string file = kq::WideFromAnsi(info->lpFile);
  const std::u16string parameters = kq::WideFromAnsi(info->lpParameters ? info->lpParameters : "");
  const std::u16string directory = kq::WideFromAnsi(info->lpDirectory ? info->lpDirectory : "");
  // `wide` only points into the strings above, which must live until ShellExecuteExW returns.
  SHELLEXECUTEINFOW wide{};
  wide.cbSize = sizeof wide;
  wide.fMask = info->fMask;
  wide.hwnd = info->hwnd;
  wide.lpVerb = verb.c_str();
  wide.lpFile = file.c_str();
  // Parameters are not dropped: when there are some, ShellExecuteExW refuses the call with
  // ERROR_INVALID_PARAMETER.
  wide.lpParameters = parameters.c_str();
  wide.lpDirectory = info->lpDirectory ? directory.c_str() : nullptr;
  wide.nShow = info->nShow;
  const BOOL done = ShellExecuteExW(&wide);
  // Copied after a failure too; `wide` began zeroed, so a refused call gives a null handle.
  info->hProcess = wide.hProcess;
  return done;
}

}  // namespace

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA) || (info->fMask & ~kKnownFlags) != 0 ||
      !info->lpFile || info->lpFile[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  const std::string_view file = info->lpFile;
  if (!IsWebAddress(file) && !IsProgram(file)) return ExecuteThroughClasses(info);
  const bool wants_process = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  // The web test has to come first: an "http:" address ending in ".exe" passes both tests and must
  // not reach StartProgram.
  const DWORD error = IsWebAddress(file)
                          ? OpenWebAddress(*info)
                          : StartProgram(*info, wants_process ? &info->hProcess : nullptr);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show) {
  // fMask stays 0, so no process handle is asked for and StartProgram closes it.
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  intptr_t result = SE_ERR_SUCCESS;
  if (!ShellExecuteExA(&info)) {
    const DWORD error = GetLastError();
    // Success is a value above 32, so every error must end up below: ERROR_NO_ASSOCIATION becomes
    // 31, 2 stays 2, and ERROR_INVALID_PARAMETER (87) becomes 0.
    result = error == ERROR_NO_ASSOCIATION ? SE_ERR_NOASSOC : error < 32 ? error : 0;
  }
  return reinterpret_cast<HINSTANCE>(result);
}
