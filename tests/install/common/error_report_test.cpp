// The shared error text: template, tag, code and the system's text, cut to
// its buffer.
#include "install/common/error_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/setup/setup_state.h"
#include "platform/core/last_error.h"
#include "tests/support/own_machine_root.h"

namespace {

using ReportError = OwnMachineRootTest;

// ReportError leaves its text in the shared setup state, so this must be read after the call and
// before the next report replaces it.
std::string ErrorText() { return kq_setup::TheSetupState().error_text; }

TEST_F(ReportError, FormatsTagCodeAndSystemText) {
  struct Case {
    DWORD code;
    DWORD last_error;
    std::string expected_middle;
  };
  // A nonzero code is reported as passed, while code 0 falls back to the last error, so {0, 2}
  // prints 2. 0x7777 prints in decimal as 30583; it has no system text, so (null) stands there and
  // no line break precedes the next sentence.
  const Case cases[] = {
      {5, 0, "Error tag = Tag(5):Access is denied.\r\nPlease reboot"},
      {0, 2, "Error tag = Tag(2):The file cannot be found.\r\nPlease reboot"},
      {0x7777, 0, "Error tag = Tag(30583):(null)Please reboot"},
  };
  for (const Case& tried : cases) {
    // Set right before the call, because the case with code 0 takes its number from here.
    SetLastError(tried.last_error);
    kq_install::ReportError("Tag", tried.code);
    EXPECT_NE(ErrorText().find(tried.expected_middle), std::string::npos)
        << tried.code << ": " << ErrorText();
  }
}

TEST_F(ReportError, EachTemplateExactly) {
  char text[kq_install::kErrorTextSize];
  // The line break after the system text comes from that text itself, not from the template. That
  // is why the null text further down runs straight into the next sentence.
  kq_install::FormatErrorText(text, sizeof text, kq_install::kSetupErrorTemplate, "CopyFile_7", 5,
                              "Access is denied.\r\n");
  EXPECT_STREQ(text,
               "Error happened to Kovra Quillet. Installation might not be complete.\n"
               "Error tag = CopyFile_7(5):Access is denied.\r\nPlease reboot your computer and "
               "try again,or report this error to Kovra (support@kovra.example). \nThanks!");
  kq_install::FormatErrorText(text, sizeof text, kq_install::kUninstallErrorTemplate,
                              "GetPrinterDriverDirectory", 2, nullptr);
  EXPECT_STREQ(text,
               "Error happened to Kovra Quillet, installation might not be complete.\n"
               "Error tag = GetPrinterDriverDirectory(2):(null)Please report this error to Kovra "
               "(support@kovra.example). Thanks!");
}

TEST_F(ReportError, ALongTagIsCutToTheBuffer) {
  const std::string tag(1000, 'x');
  // The 16 extra bytes are not part of the size passed on, so a write past the limit would change
  // the fill character there.
  char guarded[kq_install::kErrorTextSize + 16];
  std::memset(guarded, '#', sizeof guarded);
  kq_install::FormatErrorText(guarded, kq_install::kErrorTextSize, kq_install::kSetupErrorTemplate,
                              tag.c_str(), 5, "text");
  // The text takes all but one byte of the buffer, and the last byte is left for the terminator.
  EXPECT_EQ(std::strlen(guarded), kq_install::kErrorTextSize - 1);
  EXPECT_EQ(guarded[kq_install::kErrorTextSize], '#') << "nothing written past the buffer";

  // The same cut has to hold when the text goes into the setup state through ReportError.
  kq_install::ReportError(tag.c_str(), 5);
  EXPECT_EQ(ErrorText().size(), kq_install::kErrorTextSize - 1);
}

}  // namespace
