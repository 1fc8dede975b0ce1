// A machine program that stands in for an outside program that lies beside
// an installer: it reads "<its own path>.exit", one line
// "STATUS [MILLISECONDS]", waits that long and exits with that status.
// Without the file it exits with 0 at once; a file it cannot read as such a
// line gets a message and status 1.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/machine/setting_values.h"
#include "platform/processes/entry.h"
#include "platform/processes/sleep.h"
#include "platform/processes/win_main.h"

namespace {

constexpr int kMalformed = 1;

// "STATUS" or "STATUS MILLISECONDS", with an optional line end.
bool ParseExitLine(std::string text, DWORD* status, DWORD* milliseconds) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t blank = text.find(' ');
  const std::optional<uint64_t> code = kq::ParseWholeNumber(text.substr(0, blank), 0, 0xFFFFFFFF);
  const std::optional<uint64_t> delay =
      blank == std::string::npos ? std::optional<uint64_t>(0)
                                 : kq::ParseWholeNumber(text.substr(blank + 1), 0, 3600000);
  if (!code || !delay) return false;
  *status = static_cast<DWORD>(*code);
  *milliseconds = static_cast<DWORD>(*delay);
  return true;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string exit_file = kq::OwnImagePath() + ".exit";
  std::ifstream input(exit_file, std::ios::binary);
  if (!input) return 0;
  std::ostringstream text;
  text << input.rdbuf();
  DWORD status = 0;
  DWORD milliseconds = 0;
  if (text.str().size() > 64 || !ParseExitLine(text.str(), &status, &milliseconds)) {
    std::fprintf(stderr, "%s: expected one line STATUS [MILLISECONDS]\n", exit_file.c_str());
    return kMalformed;
  }
  Sleep(milliseconds);
  return static_cast<int>(status);
}
