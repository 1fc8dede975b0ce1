/*
 * Starts the command that the registry holds for a file's extension and a verb. ShellExecuteExW
 * checks the structure and hands it to Execute, which makes sure the file exists, has FindCommand
 * go from extension to class to command line, splits that line, puts the file's path into the
 * arguments and starts the process. Execute returns an error code, which ShellExecuteExW turns
 * into the last error and FALSE.
 */
#include "platform/shell/shell_execute.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/processes/command_line.h"
#include "platform/processes/process.h"
#include "platform/text/wide_text.h"

namespace {

// Together 0x540: an fMask of 0x440 passes, 0x441 is refused.
constexpr ULONG kKnownFlags = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;

// The default value of HKEY_CLASSES_ROOT\<path>, when it is text.
std::optional<std::u16string> ReadClassesText(const std::u16string& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = REG_NONE;
  DWORD size = 0;
  // This query asks only for the type and the size in bytes; a value that is not REG_SZ is never
  // read and ends in nullopt below.
  LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size);
  std::u16string text(size / sizeof(WCHAR), u'\0');
  if (status == ERROR_SUCCESS && type == REG_SZ) {
    status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The second query wrote `size` again; the min keeps resize from adding characters that were
  // never read.
  text.resize(std::min<size_t>(text.size(), size / sizeof(WCHAR)));
  // Registry text may be stored with or without its NUL, so the text is cut at the first one, if
  // there is one.
  const size_t terminator = text.find(u'\0');
  if (terminator != std::u16string::npos) text.resize(terminator);
  return text;
}

// The text after the last "." of the file's name; empty when there is none.
std::u16string_view ExtensionOf(std::u16string_view file) {
  // Only the last path part counts: "a.b/readme" has no extension, "x.tar.gz" has "gz".
  const size_t separator = file.find_last_of(u"/\\");
  const std::u16string_view name =
      separator == std::u16string_view::npos ? file : file.substr(separator + 1);
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
}

// The registered command line for the verb on files of the extension.
std::optional<std::u16string> FindCommand(std::u16string_view extension, std::u16string_view verb) {
  // A backslash in the verb would lead to a key deeper than the one level below "shell".
  if (extension.empty() || verb.find(u'\\') != std::u16string_view::npos) return std::nullopt;
  const std::optional<std::u16string> file_class =
      ReadClassesText(u"." + std::u16string(extension));
  if (!file_class || file_class->empty()) return std::nullopt;
  return ReadClassesText(*file_class + u"\\shell\\" + std::u16string(verb) + u"\\command");
}

// `argument` with each "%1" replaced by the file's path.
std::u16string WithFile(std::u16string_view argument, std::u16string_view file) {
  std::u16string result;
  // One pass that does not look again at inserted text, so a path that itself holds "%1" is not
  // expanded twice.
  for (size_t at = 0; at < argument.size();) {
    if (argument.substr(at, 2) == u"%1") {
      result += file;
      at += 2;
    } else {
      result += argument[at++];
    }
  }
  return result;
}

DWORD Execute(const SHELLEXECUTEINFOW& info, HANDLE* process) {
  const std::u16string_view file = info.lpFile ? std::u16string_view(info.lpFile) : u"";
  // A name that is not well-formed UTF-16 names no file here.
  const std::optional<std::string> file_path = kq::StrictUtf8FromWide(file);
  struct stat status;
  if (file.empty() || !file_path || ::stat(file_path->c_str(), &status) != 0) {
    return ERROR_FILE_NOT_FOUND;
  }
  // lpVerb cannot be null here, as ShellExecuteExW has refused that; a string_view must not be
  // built from null.
  const std::optional<std::u16string> command = FindCommand(ExtensionOf(file), info.lpVerb);
  if (!command) return ERROR_NO_ASSOCIATION;

  std::vector<std::string> arguments;
  // Splitting comes before the substitution, so blanks and quotes in the path are not parsed:
  // `view "%1"` with "/tmp/a b.txt" gives two arguments.
  for (const std::u16string& argument : kq::SplitCommandLine(*command)) {
    arguments.push_back(kq::Utf8FromWide(WithFile(argument, file)));
  }
  std::optional<std::string> directory;
  if (info.lpDirectory && info.lpDirectory[0] != u'\0') {
    directory = kq::StrictUtf8FromWide(info.lpDirectory);
    if (!directory) return ERROR_FILE_NOT_FOUND;
  }
  return kq::StartProcess(arguments, directory ? directory->c_str() : nullptr, process);
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || (info->fMask & ~kKnownFlags) != 0 ||
      (info->lpParameters && info->lpParameters[0] != u'\0') || !info->lpVerb ||
      info->lpVerb[0] == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared only after the checks, which leave a refused structure untouched, and before Execute,
  // so no old handle remains when the start fails.
  info->hProcess = nullptr;
  const bool wants_process = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  const DWORD error = Execute(*info, wants_process ? &info->hProcess : nullptr);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
