// The command shell's stand-in: "cmd /c del [/f] [/q] names…", the one
// command the installation programs give it. Anything else is refused.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cmd/del_command.h"
#include "platform/processes/win_main.h"
#include "platform/text/wide_case.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  const std::vector<std::string> words = kq_cmd::SplitShellWords(command_line ? command_line : "");
  if (words.size() >= 2 && kq::UpcaseAscii(words[0]) == "/C" &&
      (kq::UpcaseAscii(words[1]) == "DEL" || kq::UpcaseAscii(words[1]) == "ERASE")) {
    return kq_cmd::RunDel(std::vector<std::string>(words.begin() + 2, words.end()));
  }
  std::fprintf(stderr, "cmd: not supported: %s\n", command_line ? command_line : "");
  return 1;
}
