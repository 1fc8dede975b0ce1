/*
 * Supplies main for programs that define WinMain, passing on what RunMachineProgram hands to the
 * callback.
 */
#include "platform/processes/win_main.h"

#include <string>

#include "platform/processes/entry.h"

int main(int argc, char** argv) {
  return kq::RunMachineProgram(argc, argv,
                               [](HINSTANCE instance, const std::string& tail, int show) {
                                 // WinMain takes a writable buffer, so it gets a copy.
                                 std::string line = tail;
                                 return WinMain(instance, nullptr, line.data(), show);
                               });
}
