/*
 * Tests, inside the test process, how the machine root is found and prepared, how its settings
 * file is parsed and edited, and how Windows calls answer from it. The fixture supplies the root,
 * the settings path and WriteSettings. Nothing needs to prepare the root beforehand, because the
 * first Windows call does so; tests that want other settings therefore write them before that
 * call. The parser is also tested on plain strings, where the file name given serves only for the
 * messages.
 */
#include "platform/machine/machine_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/core/windows_version.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_file.h"
#include "platform/machine/settings_table.h"
#include "platform/text/code_page.h"
#include "tests/support/own_machine_root.h"

namespace {

using MachineRoot = OwnMachineRootTest;

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// rather than throws.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  // A null value removes the variable for the scope. The old value is copied before the change,
  // because the pointer from getenv may no longer hold after setenv or unsetenv.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the earlier state exactly: a variable that was set but empty becomes empty again,
  // and one that was absent is removed.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass constants.
  const char* name_;
  // No value means that the variable was not set, which differs from an empty string.
  std::optional<std::string> old_;
};

TEST_F(MachineRoot, IsCreatedWithDefaultSettingsOnFirstUse) {
  ASSERT_FALSE(std::filesystem::exists(root()));
  // This call is the first use that creates the root, so it must stand between the check that the
  // root is absent and the check that it exists.
  EXPECT_EQ(GetACP(), CP_UTF8);
  ASSERT_TRUE(std::filesystem::is_directory(root()));
  EXPECT_EQ(ReadFile(settings_path()), kq::DefaultSettingsText());
  // The file was compared only with what DefaultSettingsText returns; these literal lines pin down
  // that text itself.
  for (const char* line : {"screen-dpi = 96\n", "windows-version = 6.1.7601\n",
                           "ansi-code-page = 65001\n", "administrator = 1\n",
                           "tick-count = real\n"}) {
    EXPECT_NE(kq::DefaultSettingsText().find(line), std::string::npos) << line;
  }
}

TEST_F(MachineRoot, ExistingSettingsAreNotOverwrittenByPreparation) {
  WriteSettings("screen-dpi = 120\n");
  std::string error;
  ASSERT_TRUE(kq::PrepareMachineRoot(root(), &error)) << error;
  EXPECT_EQ(ReadFile(settings_path()), "screen-dpi = 120\n");
}

TEST_F(MachineRoot, IsFoundFromTheVariableOrTheHomeFolder) {
  std::string found;
  std::string error;
  {
    // A relative value is joined to the current folder, so the root found is an absolute path.
    ScopedVariable variable(kq::kMachineRootVariable, "relative/machine");
    ASSERT_TRUE(kq::LocateMachineRoot(&found, &error)) << error;
    EXPECT_EQ(found, std::filesystem::current_path().string() + "/relative/machine");
  }
  {
    // Without the variable the root falls back to a fixed path below HOME.
    ScopedVariable variable(kq::kMachineRootVariable, nullptr);
    ScopedVariable home("HOME", "/home/someone");
    ASSERT_TRUE(kq::LocateMachineRoot(&found, &error)) << error;
    EXPECT_EQ(found, "/home/someone/.local/share/kovra-quillet/machine");
  }
  {
    // An empty variable counts as none, and with HOME gone as well there is nothing to fall back
    // on. The error has to name the variable that the user can set.
    ScopedVariable variable(kq::kMachineRootVariable, "");
    ScopedVariable home("HOME", nullptr);
    EXPECT_FALSE(kq::LocateMachineRoot(&found, &error));
    EXPECT_NE(error.find("KQ_MACHINE_ROOT"), std::string::npos) << error;
  }
}

TEST_F(MachineRoot, UnusableRootIsRefusedByName) {
  const std::string file = root() + "-file";
  std::ofstream(file) << "not a folder";
  struct Case {
    const char* name;
    std::string root;
    const char* problem;
  };
  // The first row exists but is of the wrong kind. The second cannot be made, because its parent
  // is a regular file.
  const Case cases[] = {
      {"a file", file, "is not a folder"},
      {"below a file", file + "/machine", "cannot create"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string error;
    EXPECT_FALSE(kq::PrepareMachineRoot(row.root, &error));
    EXPECT_NE(error.find(row.root), std::string::npos) << error;
    EXPECT_NE(error.find(row.problem), std::string::npos) << error;
  }
}

TEST_F(MachineRoot, UnreadableSettingsFileIsRefusedByName) {
  std::string error;
  ASSERT_TRUE(kq::PrepareMachineRoot(root(), &error)) << error;
  kq::SettingsFile settings;

  std::filesystem::remove(settings_path());
  // A folder now stands where the file is expected. Load must recognise that and say so, not treat
  // it as an empty or missing file.
  std::filesystem::create_directory(settings_path());
  EXPECT_FALSE(settings.Load(settings_path(), &error));
  EXPECT_NE(error.find(settings_path() + " is not a regular file"), std::string::npos) << error;

  std::filesystem::remove(settings_path());
  // One byte over the limit, and all of it a single comment line, so the size is the only ground
  // for refusing it.
  std::ofstream(settings_path()) << std::string(kq::SettingsFile::kMaxFileSize + 1, '#');
  EXPECT_FALSE(settings.Load(settings_path(), &error));
  EXPECT_NE(error.find(settings_path() + " is larger than"), std::string::npos) << error;
}

TEST_F(MachineRoot, SettingsFileGivesValuesOrNamesFileLineAndKey) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // null: valid
  };
  const Case cases[] = {
      {"comments and blank lines", "# comment\n\n   \n\t# indented comment\n", nullptr},
      {"spaces, tabs and CRLF", " screen-dpi\t=  120 \r\nadministrator=0", nullptr},
      {"every key", "screen-dpi = 72\nwindows-version = 10.0.19045\nansi-code-page = 932\n"
                    "administrator = 0\ntick-count = 1+2\n", nullptr},
      {"unknown key", "screen-dpi = 96\n\ncolour = red\n", ":3: unknown setting 'colour'"},
      {"key case matters", "Screen-DPI = 96\n", ":1: unknown setting 'Screen-DPI'"},
      {"not a number", "screen-dpi = abc\n", ":1: bad value 'abc' for 'screen-dpi'"},
      {"empty value", "screen-dpi =\n", ":1: bad value '' for 'screen-dpi'"},
      {"zero dpi", "screen-dpi = 0\n", ":1: bad value '0' for 'screen-dpi'"},
      {"huge dpi", "screen-dpi = 99999999999999999999999\n", ":1: bad value"},
      {"negative dpi", "screen-dpi = -96\n", ":1: bad value '-96'"},
      {"short version", "windows-version = 6.1\n", ":1: bad value '6.1' for 'windows-version'"},
      {"long version", "windows-version = 6.1.7601.1\n", "for 'windows-version'"},
      {"major too big", "windows-version = 256.0.1\n", "for 'windows-version'"},
      {"build too big", "windows-version = 6.1.32768\n", "for 'windows-version'"},
      {"unknown code page", "ansi-code-page = 437\n", ":1: bad value '437' for 'ansi-code-page'"},
      {"administrator 2", "administrator = 2\n", ":1: bad value '2' for 'administrator'"},
      {"tick step missing", "tick-count = 5+\n", ":1: bad value '5+' for 'tick-count'"},
      {"no equals sign", "screen-dpi 96\n", ":1: expected 'key = value', found 'screen-dpi 96'"},
      {"set twice", "screen-dpi = 96\nscreen-dpi = 120\n",
       ":2: 'screen-dpi' is set again (first on line 1)"},
      {"binary bytes", std::string("\x01\xFF\0=1\n", 6), ":1: unknown setting '\\x01\\xFF\\x00'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    kq::SettingsFile settings;
    std::string error;
    const bool parsed = settings.Parse(row.text, "/machine/settings", &error);
    if (!row.error) {
      EXPECT_TRUE(parsed) << error;
      continue;
    }
    EXPECT_FALSE(parsed);
    // The name passed to Parse must open the message even though no such file is read.
    EXPECT_EQ(error.rfind("/machine/settings:", 0), 0u) << error;
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
  }
}

TEST_F(MachineRoot, MissingKeysHaveTheirDefaults) {
  kq::SettingsFile settings;
  std::string error;
  // Only one key is given, so the other values read below can come only from the defaults.
  ASSERT_TRUE(settings.Parse("screen-dpi = 120\n", "settings", &error)) << error;
  EXPECT_EQ(settings.Value("screen-dpi"), "120");
  EXPECT_EQ(settings.Value("windows-version"), "6.1.7601");
  EXPECT_EQ(settings.Value("ansi-code-page"), "65001");
}

TEST_F(MachineRoot, EveryDefaultPassesItsOwnCheck) {
  for (size_t i = 0; i < kq::SettingDefinitionCount(); ++i) {
    const kq::SettingDefinition& definition = kq::SettingDefinitions()[i];
    // A default that failed its own check would make the text written into a new root unreadable,
    // which the Parse below tests as a whole.
    EXPECT_TRUE(definition.is_valid(definition.default_value)) << definition.key;
  }
  kq::SettingsFile settings;
  std::string error;
  EXPECT_TRUE(settings.Parse(kq::DefaultSettingsText(), "defaults", &error)) << error;
}

TEST_F(MachineRoot, SetReplacesTheKeysLineAndKeepsTheRest) {
  kq::SettingsFile settings;
  std::string error;
  // The comment, the CRLF ending and the blank line are there to show that edits to other keys
  // leave them alone.
  ASSERT_TRUE(settings.Parse("# mine\nscreen-dpi = 96\r\n\nadministrator = 1\n", "s", &error));
  ASSERT_TRUE(settings.Set("administrator", "0", &error)) << error;
  ASSERT_TRUE(settings.Set("tick-count", "7", &error)) << error;
  EXPECT_FALSE(settings.Set("screen-dpi", "zero", &error));
  EXPECT_NE(error.find("bad value 'zero' for 'screen-dpi'"), std::string::npos) << error;
  EXPECT_FALSE(settings.Set("colour", "red", &error));
  EXPECT_NE(error.find("unknown setting 'colour'"), std::string::npos) << error;
  // administrator is replaced where it stood, and tick-count, which had no line, is added at the
  // end. The two refused calls changed nothing: screen-dpi is still 96 with its CRLF.
  EXPECT_EQ(settings.Text(),
            "# mine\nscreen-dpi = 96\r\n\nadministrator = 0\ntick-count = 7\n");
}

TEST_F(MachineRoot, BadSettingsFileIsReportedAndTheDefaultsStandIn) {
  // The first line is valid, yet GetACP below answers UTF-8 and not 1252: one bad line sets the
  // whole file aside, not just its own key.
  WriteSettings("ansi-code-page = 1252\nscreen-dpi = many\n");
  // Capturing must start before the first Windows call, because that call reads the file and
  // prints the message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetACP(), CP_UTF8);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(settings_path() + ":2: bad value 'many' for 'screen-dpi'"),
            std::string::npos)
      << message;
}

TEST_F(MachineRoot, VersionAnswersFromTheSettings) {
  WriteSettings("windows-version = 5.1.2600\n");
  // The low byte is the major version, 5, the next byte the minor, 1, and the high word the build:
  // 2600 is 0x0A28, which gives 0x0A280105.
  EXPECT_EQ(GetVersion(), 0x0A280105u);

  OSVERSIONINFOA info;
  // Filled with a pattern so that a field the call leaves unwritten shows up as a wrong value. The
  // size is set afterwards, since the fill would overwrite it.
  std::memset(&info, 0xAB, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_STREQ(info.szCSDVersion, "");

  OSVERSIONINFOEXA extended;
  std::memset(&extended, 0xAB, sizeof extended);
  extended.dwOSVersionInfoSize = sizeof extended;
  // The call takes a pointer to the smaller structure, and the size field tells it that the larger
  // one is behind it.
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
  EXPECT_EQ(extended.dwMajorVersion, 5u);
  EXPECT_EQ(extended.wServicePackMajor, 0u);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);

  // One byte less than the smaller structure matches neither accepted size.
  info.dwOSVersionInfoSize = sizeof info - 1;
  // Cleared first, so that the code read afterwards must come from the failing call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVersionExA(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MachineRoot, DefaultVersionIsWindows7ServicePack1) {
  // Major 6 in the low byte and minor 1 in the next make 0x0106, which is Windows 7.
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x0106u);
  EXPECT_EQ(GetVersion() >> 16, 7601u);
}

}  // namespace
