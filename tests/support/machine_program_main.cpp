// A machine program for the process tests. Its command line's tail is a
// list of steps, run in order:
//   record=FILE        appends "IMAGE|TAIL|FOLDER|SHOW" to the host FILE
//   note=TEXT          appends "IMAGE note TEXT" to the last record FILE
//   sleep=MS           pauses
//   start=LINE         starts LINE (CreateProcessA, not waited for)
//   suspended=LINE     starts LINE suspended, notes "resuming", resumes it
//   hand-over=LINE     starts LINE as a program deleting its creator does:
//                      suspended, this one HIGH, LINE IDLE, then resumed
//   exit=N             ends with status N (the default is 0)
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/files/windows_path.h"
#include "platform/modules/module_file_name.h"
#include "platform/processes/command_line.h"
#include "platform/processes/create_process.h"
#include "platform/processes/win_main.h"
#include "platform/text/wide_text.h"

namespace {

std::string OwnImage() {
  char path[1024];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && length < sizeof path ? path : "?";
}

void Append(const std::string& file, const std::string& line) {
  std::ofstream(file, std::ios::app) << line << '\n';
}

bool Start(std::string line, DWORD flags, PROCESS_INFORMATION* started) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, started) != 0;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int show) {
  const std::string image = OwnImage();
  std::string record_file;
  // The tail's words split as a program's arguments, after a stand-in name.
  std::vector<std::u16string> words =
      kq::SplitCommandLine(u"program " + kq::WideFromUtf8(command_line).value_or(u""));
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = kq::Utf8FromWide(words[i]);
    const size_t equals = word.find('=');
    const std::string step = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    PROCESS_INFORMATION started{};
    if (step == "record") {
      record_file = value;
      Append(record_file, image + "|" + command_line + "|" + kq::CurrentWindowsFolder() + "|" +
                              std::to_string(show));
    } else if (step == "note") {
      Append(record_file, image + " note " + value);
    } else if (step == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
    } else if (step == "start") {
      if (!Start(value, 0, &started)) return 100;
    } else if (step == "suspended") {
      if (!Start(value, CREATE_SUSPENDED, &started)) return 100;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Append(record_file, image + " note resuming");
      ResumeThread(started.hThread);
    } else if (step == "hand-over") {
      if (!Start(value, CREATE_SUSPENDED, &started)) return 100;
      SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
      SetPriorityClass(started.hProcess, IDLE_PRIORITY_CLASS);
      ResumeThread(started.hThread);
    } else if (step == "exit") {
      return std::stoi(value);
    }
    if (started.hProcess) CloseHandle(started.hProcess);
    if (started.hThread) CloseHandle(started.hThread);
  }
  return 0;
}
