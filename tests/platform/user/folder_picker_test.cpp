// The folder picker: an existing folder is taken, a missing one refused,
// Cancel gives nothing.
#include "platform/shell/folder_picker.h"

#include <gtest/gtest.h>

#include "platform/com/task_memory.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/file_system.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/seeded_machine.h"

namespace {

using FolderPicker = SeededMachineTest;

// Drives SHBrowseForFolderA with scripted steps and checks the item list it returns, the display
// name it fills in and the path read back from the list. Each case first waits for the picker's
// title, then types a path into control 100 and presses a button or Esc. The second wait in the
// missing folder's case can succeed only while the picker is still open.
TEST_F(FolderPicker, TakesOnlyExistingFolders) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Chosen", nullptr));
  struct Case {
    std::vector<std::string> steps;
    const char* chosen;  // null: no answer
  };
  const Case cases[] = {
      {{"type 100 C:\\Chosen", "click 1"}, "C:\\Chosen"},
      // A missing folder leaves the picker open.
      {{"type 100 C:\\Missing", "click 1", "wait title Please choose the folder", "click 2"},
       nullptr},
      {{"type 100 C:\\Chosen", "key ESC"}, nullptr},
  };
  for (const Case& tried : cases) {
    std::vector<std::string> steps = {"wait title Please choose the folder"};
    steps.insert(steps.end(), tried.steps.begin(), tried.steps.end());
    kqtest::ScriptedUserDriver user(steps);
    char name[MAX_PATH] = "";
    BROWSEINFOA browse{};
    browse.pszDisplayName = name;
    browse.lpszTitle = "Please choose the folder";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    const PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&browse);
    EXPECT_EQ(user.failure(), "");
    // A null list alone would not show why the picker closed. For the missing folder, all five
    // steps must have been taken, the final Cancel included.
    EXPECT_EQ(user.taken(), steps.size());
    char path[MAX_PATH] = "";
    if (tried.chosen) {
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(SHGetPathFromIDListA(list, path));
      EXPECT_STREQ(path, tried.chosen);
      EXPECT_STREQ(name, "Chosen");
    } else {
      EXPECT_EQ(list, nullptr) << tried.steps[0];
    }
    // The list belongs to the caller; freeing null is allowed.
    CoTaskMemFree(list);
  }
  char path[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
}

}  // namespace
