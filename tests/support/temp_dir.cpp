#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kqtest {

namespace {

// Inside a test run, folders go into the run's scratch folder, which main
// removes at the end: a death-test child re-runs its test's set-up and
// leaves by exit, past the destructors that would remove its folders.
std::string TempBase() {
  if (const char* scratch = std::getenv("KQ_TEST_SCRATCH"); scratch && *scratch) return scratch;
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = TempBase() + "/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return buffer.data();
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

TempDir::TempDir() : path_(MakeTempDir("kq-test")) {}
TempDir::~TempDir() { RemoveTree(path_); }

}  // namespace kqtest
