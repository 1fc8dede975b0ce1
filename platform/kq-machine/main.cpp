// kq-machine: creates and inspects the simulated machine's root folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kq-machine/commands.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/setting_values.h"
#include "platform/spooler/spooler_faults.h"

namespace {

// The text is one literal, and "@FAILURE-POINTS@" in it is a placeholder that Usage() replaces.
// The two spellings must stay the same: if the marker were not found, replace would throw
// std::out_of_range. It has no newline of its own because each line put in its place brings one.
constexpr char kUsage[] =
    "Usage: kq-machine COMMAND [--root DIR] [ARGUMENTS]\n"
    "\n"
    "  root                    print the machine root\n"
    "  init [KEY=VALUE...]     create the machine root, with the given settings, and\n"
    "                          seed what is missing: drive folders, C:\\Program Files,\n"
    "                          C:\\WINDOWS\\system32\\cmd.exe, the temporary folder, the\n"
    "                          printer driver directories, the Start menu's folders\n"
    "  settings                list the settings, and the spooler calls that\n"
    "                          fail.FUNCTION makes fail, with what each then leaves undone\n"
    "  settings KEY            print one setting\n"
    "  settings KEY VALUE      change one setting; fail.FUNCTION takes COUNT ERROR (the\n"
    "                          next COUNT calls fail with ERROR), always ERROR, or ''\n"
    "                          for none; FUNCTION is one of\n"
    "@FAILURE-POINTS@"
    "  settings unset KEY      remove a setting from the file: it has its default\n"
    "  reg get HIVE KEY NAME   print a registry value as TYPE DATA (HIVE: HKCU, HKLM,\n"
    "                          or HKCR for HKLM\\Software\\Classes)\n"
    "  reg set HIVE KEY NAME TYPE DATA\n"
    "                          store a value: text for REG_SZ and REG_EXPAND_SZ, a number\n"
    "                          for REG_DWORD, else hex:01,ff\n"
    "  reg dump [HIVE]         print the registry hives\n"
    "  printer add NAME --driver D [--port P]\n"
    "                          install a printer (the port is LPT1: unless given)\n"
    "  printer delete NAME     delete a printer (its driver and port stay)\n"
    "  printer list            list the printers: name, driver and port\n"
    "  printer ports           list the ports\n"
    "  printer drivers         list the drivers: name, environment, version, driver file\n"
    "  printer default [NAME]  print or change the default printer\n"
    "  cert add STORE FILE [--key KEYFILE]\n"
    "                          add the PEM certificate of FILE to a certificate store\n"
    "                          (MY is the user's own), with its PEM private key\n"
    "  cert list STORE         list a store: SHA-1 thumbprint, subject, key or no key\n"
    "  put WINFOLDER FILE...   copy host files into a Windows folder, making the folder\n"
    "  path WINPATH            print a Windows path's host, short and long forms\n"
    "  dump [--registry] [--spooler] [--files]\n"
    "                          print the machine's state, sorted (none given: all),\n"
    "                          the spooler with every field of its records;\n"
    "                          files with size, attributes and SHA-256 prefix\n"
    "  fonts [--files]         list the installed font families as GDI reports them:\n"
    "                          name, charset and type (TrueType, device, raster);\n"
    "                          with --files one face a line: name, weight, italic,\n"
    "                          charsets, type and file (#N: face N of a collection)\n"
    "  transcript              print the machine's transcript of events\n"
    "  run [--timeout S] [--script FILE] LINE\n"
    "                          run a Windows command line from C:\\, wait for it and\n"
    "                          what it starts, print IMAGE STATUS for each; after S\n"
    "                          seconds (default 120) end them and exit 99. The user's\n"
    "                          steps come from FILE or standard input, one a line:\n"
    "                            wait dialog ID | wait title TEXT | wait msgbox [TEXT]\n"
    "                            click ID | select ID ROW | type ID TEXT | hover ID\n"
    "                            key ESC|ENTER|TAB|SPACE | leave | answer yes|no|ok|cancel\n"
    "                            snap NAME | snap-screen NAME\n"
    "                          snap writes a picture of the foreground window and\n"
    "                          snap-screen one of the screen, as snapshots/NAME.png\n"
    "                          under the root; a step that cannot be done ends them\n"
    "                          and exits 99. A step waits however long the programs\n"
    "                          work; once the foreground program has waited idle\n"
    "                          with nothing left to do for $KQ_UI_PATIENCE_S seconds\n"
    "                          (default 120), a wait not met, or a window left when\n"
    "                          the steps ran out, counts as a step not done\n"
    "\n"
    "reg and printer act as the machine's administrator: the access rules of the\n"
    "settings do not apply to them.\n"
    "\n"
    "The root is DIR, else $KQ_MACHINE_ROOT, else ~/.local/share/kovra-quillet/machine.\n";

// The usage with the spooler calls that fail.FUNCTION names, a few a line.
std::string Usage() {
  std::string names;
  std::string line;
  for (size_t i = 0; i < kq::SpoolerFailurePointCount(); ++i) {
    const std::string name(kq::SpoolerFailurePoints()[i].function);
    // The space between names is not counted in the test. A line of 40 characters takes a name of
    // 12, since 40 + 12 is 52, and becomes 53 long; a name of 13 starts a new line. With the
    // indent of 26 such a line ends at column 79. A name longer than 52 gets a line to itself,
    // because an empty line is never flushed.
    if (!line.empty() && line.size() + name.size() > 52) {
      names += std::string(26, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + name;
  }
  // The last line is seldom full, so the loop leaves it here. With no failure points, names stays
  // empty and the marker simply disappears from the text.
  if (!line.empty()) names += std::string(26, ' ') + line + "\n";
  std::string usage = kUsage;
  const std::string marker = "@FAILURE-POINTS@";
  usage.replace(usage.find(marker), marker.size(), names);
  return usage;
}

int UsageError(const std::string& message) {
  // The message and the usage go to standard error, so a script that reads a command's answer from
  // standard output does not take them for one.
  std::fprintf(stderr, "kq-machine: %s\n%s", message.c_str(), Usage().c_str());
  return kq_machine::kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string root;
  // Options are picked out wherever they stand, so "--root DIR" works before or after the command,
  // and the remaining words keep their order. This also means that a command never sees "--root",
  // "--help" or "-h" among its operands.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(Usage().c_str(), stdout);
      // Help is printed as soon as it is met, before any command runs; the words after it are not
      // looked at.
      return kq_machine::kSuccess;
    }
    if (argument == "--root") {
      // Without this test, argv[++i] would be the null pointer that ends argv, and a std::string
      // cannot be made from that.
      if (i + 1 == argc) return UsageError("--root needs a folder");
      root = argv[++i];
      // Below, an empty root means that none was given, so an empty DIR is refused here; otherwise
      // it would silently fall back to the variable or the default.
      if (root.empty()) return UsageError("--root needs a folder");
    } else if (argument.substr(0, 7) == "--root=") {
      // Seven is the length of "--root=", so "--root=/m" gives "/m". If the option is given more
      // than once, the last one holds.
      root = argument.substr(7);
      if (root.empty()) return UsageError("--root needs a folder");
    } else {
      words.emplace_back(argument);
    }
  }
  // From here on there is at least one word, which front() and begin() + 1 below depend on.
  if (words.empty()) return UsageError("no command given");

  // The platform finds the root through the variable, so one place decides.
  if (!root.empty()) setenv(kq::kMachineRootVariable, root.c_str(), 1);
  // Reading the root makes a relative one absolute, before any program
  // started from a drive's folder inherits it.
  std::string located;
  // A failure is dropped at this point because it need not matter to the command. Commands that
  // need the root, such as root and init, locate it again and report the error themselves.
  std::string unused_error;
  kq::LocateMachineRoot(&located, &unused_error);

  const std::string command = words.front();
  // The command's own name is left out, so in "settings KEY VALUE" the key is operands[0]. For a
  // command with subcommands, operands[0] is the action, as "add" is in "printer add NAME".
  const std::vector<std::string> operands(words.begin() + 1, words.end());
  if (command == "root") return kq_machine::RunRoot(operands);
  if (command == "init") return kq_machine::RunInit(operands);
  if (command == "settings") return kq_machine::RunSettings(operands);
  if (command == "reg") return kq_machine::RunReg(operands);
  if (command == "printer") return kq_machine::RunPrinter(operands);
  if (command == "cert") return kq_machine::RunCert(operands);
  if (command == "put") return kq_machine::RunPut(operands);
  if (command == "path") return kq_machine::RunPath(operands);
  if (command == "dump") return kq_machine::RunDump(operands);
  if (command == "fonts") return kq_machine::RunFonts(operands);
  if (command == "transcript") return kq_machine::RunTranscript(operands);
  if (command == "run") return kq_machine::RunRun(operands);
  // The command's name is compared exactly, case included, so "Root" ends here with the usage.
  return UsageError("unknown command " + kq::QuoteForMessage(command));
}
