// The commands of kq-machine. Each takes its operands (the words after the
// command, options removed), prints its answer on standard output and any
// refusal on standard error, and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace kq_machine {

constexpr int kSuccess = 0;
constexpr int kRefused = 1;     // a bad key, value, settings file or root
constexpr int kUsageError = 2;

// The commands that act in the machine first refuse a damaged settings file
// or alias store by its line, rather than act on defaults.
bool CheckMachineStores(std::string* error);

int RunRoot(const std::vector<std::string>& operands);
int RunInit(const std::vector<std::string>& operands);
int RunSettings(const std::vector<std::string>& operands);
int RunReg(const std::vector<std::string>& operands);
int RunPrinter(const std::vector<std::string>& operands);
int RunCert(const std::vector<std::string>& operands);
int RunPut(const std::vector<std::string>& operands);
int RunPath(const std::vector<std::string>& operands);
int RunDump(const std::vector<std::string>& operands);
int RunFonts(const std::vector<std::string>& operands);
int RunTranscript(const std::vector<std::string>& operands);
int RunRun(const std::vector<std::string>& operands);

}  // namespace kq_machine
