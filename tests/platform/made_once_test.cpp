// Fixtures made by external tools once per test executable, shared by the
// test processes that ctest starts side by side.
#include "tests/support/made_once.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A maker that counts its runs in `log`, outside the folder it fills.
struct CountingMaker {
  std::string log;
  bool succeed = true;
  bool operator()(const std::string& folder) const {
    std::ofstream(log, std::ios::app) << "made\n";
    std::ofstream(folder + "/file") << "content";
    return succeed;
  }
};

size_t Runs(const std::string& log) {
  const std::string text = ReadAll(log);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(MadeOnce, ProcessesStartedTogetherMakeTheFilesOnce) {
  kqtest::TempDir scratch;
  // A recipe of its own, so that no earlier run's folder answers.
  const std::string recipe = scratch.path();
  const CountingMaker maker{scratch.Join("log")};
  std::vector<pid_t> children;
  for (int i = 0; i < 6; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string folder = kqtest::MadeOnce("probe", recipe, maker);
      ::_exit(!folder.empty() && ReadAll(folder + "/file") == "content" ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Runs(maker.log), 1u);
  EXPECT_EQ(ReadAll(kqtest::MadeOnce("probe", recipe, maker) + "/file"), "content");
  EXPECT_EQ(Runs(maker.log), 1u);
}

TEST(MadeOnce, AChangedRecipeMakesThemAgainAndDropsTheOldOnes) {
  kqtest::TempDir scratch;
  const CountingMaker maker{scratch.Join("log")};
  const std::string first = kqtest::MadeOnce("recipe-probe", scratch.Join("one"), maker);
  const std::string second = kqtest::MadeOnce("recipe-probe", scratch.Join("two"), maker);
  EXPECT_EQ(Runs(maker.log), 2u);
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second + "/file"));
}

// Only the versions of the same name go: a fixture whose name merely
// starts with it stays for the processes that read it.
TEST(MadeOnce, AChangedRecipeKeepsOtherFixturesWhoseNameStartsTheSame) {
  kqtest::TempDir scratch;
  const CountingMaker maker{scratch.Join("log")};
  const std::string longer = kqtest::MadeOnce("prefix-probe-more", scratch.Join("one"), maker);
  const std::string first = kqtest::MadeOnce("prefix-probe", scratch.Join("one"), maker);
  const std::string second = kqtest::MadeOnce("prefix-probe", scratch.Join("two"), maker);
  EXPECT_EQ(Runs(maker.log), 3u);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(longer + "/file"));
  EXPECT_TRUE(std::filesystem::exists(second + "/file"));
}

TEST(MadeOnce, AFailedMakerPublishesNothing) {
  kqtest::TempDir scratch;
  CountingMaker maker{scratch.Join("log"), false};
  EXPECT_EQ(kqtest::MadeOnce("failing-probe", scratch.path(), maker), "");
  maker.succeed = true;
  const std::string folder = kqtest::MadeOnce("failing-probe", scratch.path(), maker);
  EXPECT_EQ(Runs(maker.log), 2u);
  EXPECT_EQ(ReadAll(folder + "/file"), "content");
}

}  // namespace
