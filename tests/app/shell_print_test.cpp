// The shell route: a text file printed through the command registered for
// its type's "Print" verb, waited for until that program ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/file_type.h"
#include "app/route_dispatch.h"
#include "app/routes.h"
#include "platform/core/windows_errors.h"
#include "platform/text/wide_text.h"
#include "tests/app/app_machine.h"
#include "tests/support/classes_root.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::Wide;

class ShellPrint : public apptest::AppMachineTest {
 protected:
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = folder_.Join(name);
    std::ofstream(path) << text;
    return path;
  }

  kqtest::TempDir folder_;
};

// The program sleeps before it writes its marker, so a route that did not
// wait would return before the marker exists. The path, blanks and quotes
// and all, reaches it as one argument.
TEST_F(ShellPrint, ReturnsOnceThePrintingProgramHasEnded) {
  const std::string marker = folder_.Join("marker");
  const std::string script = WriteFile(
      "print.sh", "#!/bin/sh\nsleep 0.3\nprintf '%s|%s' \"$#\" \"$1\" > \"" + marker + "\"\n");
  ::chmod(script.c_str(), 0755);
  ASSERT_TRUE(kqtest::RegisterShellCommand(u"txt", u"txtfile", u"print",
                                           u"\"" + Wide(script) + u"\" \"%1\""));
  const std::string source = WriteFile("my \"best\" notes.txt", "hello\n");

  EXPECT_EQ(::ShellPrint(Wide(source).c_str()), 0);
  EXPECT_EQ(kqtest::ReadFileBytes(marker), "1|" + source);
}

TEST_F(ShellPrint, FailuresAreWindowsErrorsThatTheRouteTableIgnores) {
  ASSERT_TRUE(
      kqtest::RegisterShellCommand(u"text", u"textfile", u"print", u"/nonexistent/printer \"%1\""));
  const std::string unregistered = WriteFile("a.txt", "hello\n");
  const std::string no_program = WriteFile("a.text", "hello\n");
  const std::u16string too_long = Wide(folder_.Join(std::string(300, 'x') + ".txt"));
  struct Case {
    std::u16string source;
    int result;
  };
  const Case cases[] = {
      {Wide(unregistered), static_cast<int>(ERROR_NO_ASSOCIATION)},
      {Wide(no_program), static_cast<int>(ERROR_FILE_NOT_FOUND)},
      {Wide(folder_.Join("missing.txt")), static_cast<int>(ERROR_FILE_NOT_FOUND)},
      // Cut to fit its buffer, the path would name another file.
      {too_long, static_cast<int>(ERROR_FILENAME_EXCED_RANGE)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(::ShellPrint(c.source.c_str()), c.result) << kq::Utf8FromWide(c.source);
    EXPECT_EQ(DispatchByType(c.source.c_str(), u"out.pdf", kTextFile), 0)
        << kq::Utf8FromWide(c.source);
  }
}

}  // namespace
