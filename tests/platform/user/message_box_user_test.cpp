// Message boxes: real "#32770" windows answered by the user, on any
// thread, in the transcript; on the terminal when no one uses the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/transcript.h"
#include "platform/user/controls/text_wrap.h"
#include "platform/user/dialog_box.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using MessageBoxUser = OwnMachineRootTest;

// Opens message boxes and checks the button id each one returns. In the scripted tests MessageBoxA
// blocks on the test's thread until a scripted step or a watcher thread closes the box, and its
// transcript entry, layout and pixels are checked as well. The last test runs the demo program as
// a child process instead, feeds it typed answers and reads the result from its exit status.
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
    // Marks where this case begins, so that boxes recorded by earlier cases do not count.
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
        // The first field is the caption and the fourth the answer as a decimal number: Enter in a
        // yes/no box gives IDYES, so "6".
        recorded = event.fields.size() == 4 && event.fields[0] == "Caption" &&
                   event.fields[3] == std::to_string(tried.answer);
      }
    }
    EXPECT_TRUE(recorded) << tried.step;
  }
}

TEST_F(MessageBoxUser, LongTextWrapsAndTheBoxGrowsToHoldIt) {
  const std::string rule =
      "Please enter the full path of a folder on a drive, such as C:\\Program Files\\Kovra "
      "Software\\Quillet, of at most 241 characters.";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"words", rule},
      {"a word longer than the line", "Left: C:\\" + std::string(300, 'q') + "\nEnd."},
      {"short lines", "line one\nline two"},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    std::vector<std::string> lines;
    RECT text_area = {};
    RECT button = {};
    int line_height = 0;
    bool last_line_inked = false;
    kqtest::ScriptedUserDriver user({"wait msgbox", "snap wrapped-box"});
    std::thread watcher([&] {
      // Once the user has pictured the box, its text is looked at and the
      // box ended.
      HWND box = nullptr;
      for (int poll = 0; poll < 5000 && !box; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Two steps taken means that the snapshot is done, so the box is not ended before it has
        // been pictured. The polling lasts about 25 seconds at most.
        if (user.taken() == 2) box = FindWindowA("#32770", "Wrapped");
      }
      // The lines stay empty then, which the assertion after the join reports.
      if (!box) return;
      const HWND text = GetDlgItem(box, 0xFFFF);
      GetWindowRect(text, &text_area);
      GetWindowRect(GetDlgItem(box, IDOK), &button);
      const HDC dc = GetDC(text);
      const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0));
      // Wrapping depends on the width of the letters, so the text is measured in the control's own
      // font; the default font of the device context could break the lines elsewhere.
      if (font) SelectObject(dc, font);
      lines = kq::WrapText(dc, tried.text, text_area.right - text_area.left);
      line_height = kq::LineHeight(dc);
      ReleaseDC(text, dc);
      // The last line's band within the box holds ink; a band below the
      // box is no line drawn.
      RECT frame = {};
      GetWindowRect(box, &frame);
      // Window rectangles are in screen coordinates but pixels are read relative to the box, so
      // the frame's corner is subtracted. With three lines of 16 pixels, the last band starts 32
      // pixels below the top of the text.
      const int top = text_area.top - frame.top + line_height * (static_cast<int>(lines.size()) - 1);
      const int bottom = std::min<int>(top + line_height, frame.bottom - frame.top);
      for (int y = top; y < bottom && !last_line_inked; ++y) {
        for (int x = text_area.left - frame.left; x < text_area.right - frame.left; ++x) {
          // A red value in the darker half counts as ink, which expects dark text on a light
          // ground.
          if (GetRValue(kqtest::SurfacePixel(box, x, y)) < 128) last_line_inked = true;
        }
      }
      EndDialog(box, IDOK);
    });
    EXPECT_EQ(MessageBoxA(nullptr, tried.text.c_str(), "Wrapped", MB_OK), IDOK);
    // The watcher fills the lines, the rectangles and the ink flag, so none of them may be read
    // before this.
    watcher.join();
    EXPECT_EQ(user.failure(), "");
    ASSERT_FALSE(lines.empty());
    // Every character but the blanks at the breaks is on a line, in order.
    std::string joined;
    std::string expected;
    for (const std::string& line : lines) joined += line;
    for (char c : tried.text) {
      if (c != ' ' && c != '\n') expected += c;
    }
    // Blanks are dropped on both sides, since wrapping removes some of them: "line one\nline two"
    // is compared as "lineonelinetwo".
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, expected);
    EXPECT_GE(text_area.bottom - text_area.top, line_height * static_cast<int>(lines.size()))
        << "the text control holds every line";
    EXPECT_GE(button.top, text_area.bottom) << "the button stays below the text";
    EXPECT_TRUE(last_line_inked);
    EXPECT_TRUE(std::filesystem::exists(root() + "/snapshots/wrapped-box.png"));
  }
}

TEST_F(MessageBoxUser, WithoutAUserTheTerminalAnswers) {
  struct Case {
    std::string input;
    int status;
  };
  // An answer that is not understood is passed over and the next line decides, so "maybe" and then
  // "n" gives IDNO. Input that ends without an answer counts as no.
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
