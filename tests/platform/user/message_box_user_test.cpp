// Message boxes: real "#32770" windows answered by the user, on any
// thread, in the transcript; on the terminal when no one uses the program.
#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/transcript.h"
#include "platform/user/dialog_box.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using MessageBoxUser = OwnMachineRootTest;

TEST_F(MessageBoxUser, TheUserAnswersWithTheButtonsOfTheStyle) {
  struct Case {
    UINT type;
    std::string step;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, "answer ok", IDOK},         {MB_OK, "key ESC", IDOK},
      {MB_OKCANCEL, "key ESC", IDCANCEL}, {MB_OKCANCEL, "answer cancel", IDCANCEL},
      {MB_YESNO, "answer no", IDNO},      {MB_YESNO, "key ENTER", IDYES},
  };
  for (const Case& tried : cases) {
    const uint64_t first = kq::LastTranscriptSequence();
    kqtest::ScriptedUserDriver user({"wait msgbox line two", tried.step});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "line one\nline two", "Caption", tried.type | MB_SETFOREGROUND),
              tried.answer)
        << tried.step;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption\nline one\nline two\n");
    EXPECT_EQ(user.failure(), "");
    bool recorded = false;
    for (const kq::TranscriptEvent& event : kq::ReadTranscript(first)) {
      if (event.event == "msgbox") {
        recorded = event.fields.size() == 4 && event.fields[0] == "Caption" &&
                   event.fields[3] == std::to_string(tried.answer);
      }
    }
    EXPECT_TRUE(recorded) << tried.step;
  }
}

TEST_F(MessageBoxUser, WithoutAUserTheTerminalAnswers) {
  struct Case {
    std::string input;
    int status;
  };
  for (const Case& tried : {Case{"y\n", IDYES}, Case{"maybe\nn\n", IDNO}, Case{"", IDNO}}) {
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    options.input = tried.input;
    const kqtest::ProcessResult result =
        kqtest::RunProgram(kqtest::BuiltProgram("dialog-demo"), {"ask"}, options);
    EXPECT_TRUE(result.ExitedWith(tried.status)) << tried.input << result.err;
    EXPECT_NE(result.err.find("Go on?"), std::string::npos);
  }
}

}  // namespace
