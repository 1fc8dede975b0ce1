// The program `run-install-steps SOURCE INSTALL [--addin] [--current-user]
// [--no-start-menu]`: installs the product from the media folder SOURCE
// into INSTALL as the wizard's progress page does, and prints
// "RunInstallSteps <result>". Run by `kq-machine run` or with a script it
// shows the page; with no one to answer it runs the steps without one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install/setup/setup_state.h"
#include "platform/processes/command_line.h"
#include "platform/processes/win_main.h"
#include "platform/text/wide_text.h"
#include "platform/user/user_presence.h"
#include "tests/install/support/install_page.h"

namespace {

constexpr char kUsage[] =
    "usage: run-install-steps SOURCE INSTALL [--addin] [--current-user] [--no-start-menu]\n";

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  // The tail is split as a whole line is, after the program's name.
  const std::u16string line = u"run-install-steps " + kq::WideFromUtf8(command_line).value_or(u"");
  std::vector<std::string> arguments;
  for (const std::u16string& argument : kq::SplitCommandLine(line)) {
    arguments.push_back(kq::Utf8FromWide(argument));
  }
  arguments.erase(arguments.begin());
  if (arguments.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  kq_setup::SetupState& state = kq_setup::TheSetupState();
  if (arguments[0].size() >= sizeof state.source_folder ||
      arguments[1].size() >= sizeof state.install_folder) {
    std::fputs("run-install-steps: a folder longer than 259 characters\n", stderr);
    return 2;
  }
  std::strcpy(state.source_folder, arguments[0].c_str());
  std::strcpy(state.install_folder, arguments[1].c_str());
  for (size_t index = 2; index < arguments.size(); ++index) {
    if (arguments[index] == "--addin") {
      state.word_addin = 1;
    } else if (arguments[index] == "--current-user") {
      state.all_users = 0;
    } else if (arguments[index] == "--no-start-menu") {
      state.start_menu = 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const intptr_t result =
      kq::HasUser() ? kqtest::ShowInstallPage() : kqtest::RunInstallStepsWithoutPage();
  std::printf("RunInstallSteps %d\n", static_cast<int>(result));
  return result == 1 ? 0 : 1;
}
