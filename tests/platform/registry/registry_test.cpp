// The registry stand-in: hives as files of the machine root, shared by the
// processes of the machine.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/settings_table.h"
#include "tests/support/mutation.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"

namespace {

// The key that most tests here work on, three levels below a root. Creating it makes the levels
// above it too, and each of them is a key of its own: a later open of "Software" succeeds.
constexpr char16_t kProductKey[] = u"Software\\Kovra Software\\Quillet";

// Splits each UTF-16 unit into two bytes, low byte first, which is how the registry holds text:
// u"a" becomes 61 00 and the unit 0xD800 becomes 00 D8. No terminator is added, so callers who
// want one append u'\0' to the text themselves.
std::vector<BYTE> WideBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

// What Query hands back. The data is kept as raw bytes and not as text, so that odd lengths and
// missing terminators can be compared exactly.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Reads a value with the two-call protocol: size first, then the data.
LSTATUS Query(HKEY key, LPCWSTR name, StoredValue* value) {
  DWORD size = 0;
  // A null data pointer asks only for the type and the size, so a missing value is reported here
  // before any buffer is made.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &value->type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  // The filler makes bytes that the second call leaves unwritten show up as a mismatch; zeros
  // could pass for real data.
  value->data.assign(size, 0xEE);
  status = RegQueryValueExW(key, name, nullptr, &value->type, value->data.data(), &size);
  // The second call sets size again, and the vector takes that length. When the value is empty,
  // data() may be null; the second call then is one more size query, and the result stays empty.
  value->data.resize(size);
  return status;
}

// Makes the key if it is not there, sets one value and closes the key again. The status is that of
// the first step that failed, so a caller cannot tell a refused creation from a refused set. The
// handle asks for KEY_SET_VALUE alone, the only right this needs.
LSTATUS Write(HKEY root, LPCWSTR path, LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return status;
}

// Opens without creating, so a missing key and a missing value both come back as
// ERROR_FILE_NOT_FOUND. If the open fails, *value is not touched.
LSTATUS Read(HKEY root, LPCWSTR path, LPCWSTR name, StoredValue* value) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  status = Query(key, name, value);
  RegCloseKey(key);
  return status;
}

// Lets a test reach one set of hives in three ways: through the registry calls of this process,
// through the hive file itself, and through kq-machine run on the same root. Checking one way
// against another shows what really was stored, not only that a call agrees with itself.
class Registry : public OwnMachineRootTest {
 protected:
  // The file behind HKEY_CURRENT_USER. Tests overwrite it to plant a damaged hive and read it to
  // see the exact text that was written.
  std::string hkcu_file() const { return root() + "/registry-hkcu"; }

  // Returns the bytes unchanged, since callers compare them one for one. A file that cannot be
  // opened gives an empty string.
  std::string ReadFile(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  void WriteFile(const std::string& path, const std::string& text) {
    // This has to come first, because an ofstream makes a file but not the folder it is in.
    WriteSettings("");  // makes the root
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the next registry call reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  kqtest::ProcessResult RunKqMachine(const std::vector<std::string>& arguments) {
    // The qualification is needed: inside the class the member hides the function of the same
    // name.
    return kqtest::RunKqMachine(root(), arguments);
  }
};

// One value to store and find again. The two names differ only in case, so a lookup by read_name
// succeeds only if names are compared without regard to case. Type and data must come back exactly
// as given.
struct ValueCase {
  std::u16string written_name;
  std::u16string read_name;
  DWORD type;
  std::vector<BYTE> data;
};

// Values whose bytes a text file could easily bend: odd sizes, missing or
// inner terminators, lone surrogates, quotes and line breaks in names.
std::vector<ValueCase> AwkwardValues() {
  // Five units, a"b\c, whose quote and backslash have a meaning of their own in the hive's quoted
  // strings.
  std::vector<BYTE> lone_surrogate = WideBytes(u"a\"b\\c");
  // Adds four more units: the lone surrogate 0xD800, which has no UTF-8 form, then a zero, an A
  // and a final zero. The value is 18 bytes long, with a terminator in its middle.
  lone_surrogate.insert(lone_surrogate.end(), {0x00, 0xD8, 0, 0, 0x41, 0, 0, 0});
  // Some rows have data that does not fit their type: the REG_SZ of one byte is half a UTF-16
  // unit, and the short REG_DWORD has two bytes instead of four. The REG_MULTI_SZ text passes its
  // length, 5, because a string built from the pointer alone would stop at the first zero. The
  // last row needs case folding beyond ASCII, as its names differ in accented letters as well.
  return {
      {u"Batch", u"BATCH", REG_DWORD, {1, 0, 0, 0}},
      {u"DestName", u"destname", REG_SZ, WideBytes(std::u16string(u"x.pdf") + u'\0')},
      {u"", u"", REG_SZ, {0, 0}},
      {u"Odd", u"oDD", REG_SZ, {0x41}},
      {u"Inner \"quote\" \\ back", u"INNER \"QUOTE\" \\ BACK", REG_SZ, lone_surrogate},
      {u"Empty blob", u"empty BLOB", REG_BINARY, {}},
      {u"Big", u"big", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
      {u"Short dword", u"SHORT DWORD", REG_DWORD, {1, 2}},
      {u"Line\nbreak", u"LINE\nBREAK", REG_MULTI_SZ, WideBytes(std::u16string(u"a\0b\0\0", 5))},
      {u"Unknown type", u"unknown TYPE", 1234, {0xFF, 0x00, 0x0A}},
      {u"\u00DCn\u00EFc\u00F6d\u00E9", u"\u00FCN\u00CFC\u00D6D\u00C9", REG_EXPAND_SZ,
       WideBytes(std::u16string(u"%TEMP%\\\u00E9") + u'\0')},
  };
}

// Writes every value before reading the first one back, so the early values must survive each
// later change to the same hive, not just their own write.
TEST_F(Registry, MixedCaseRoundTripKeepsTypesAndExactBytes) {
  const std::vector<ValueCase> cases = AwkwardValues();
  for (const ValueCase& value : cases) {
    ASSERT_EQ(
        Write(HKEY_CURRENT_USER, kProductKey, value.written_name.c_str(), value.type, value.data),
        ERROR_SUCCESS);
  }
  // Another change makes the hive be read and written once more.
  ASSERT_EQ(
      Write(HKEY_CURRENT_USER, u"software\\KOVRA software", u"Other", REG_DWORD, {0, 0, 0, 0}),
      ERROR_SUCCESS);

  // This path differs from kProductKey in case and ends in a backslash; the open must accept both
  // and reach the same key.
  for (const ValueCase& value : cases) {
    StoredValue stored;
    ASSERT_EQ(Read(HKEY_CURRENT_USER, u"SOFTWARE\\kovra SOFTWARE\\quillet\\",
                   value.read_name.c_str(), &stored),
              ERROR_SUCCESS);
    EXPECT_EQ(stored.type, value.type);
    EXPECT_EQ(stored.data, value.data);
  }

  // Names keep the case they were made with, whatever case later calls use.
  DWORD disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\KOVRA SOFTWARE\\QUILLET", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // Opened, not created: a path in another case must find the old key and not make a second one
  // beside it.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  const DWORD two = 2;
  // The value was stored as "Batch". Setting it as "BATCH" must replace its data and leave the
  // name as it was.
  ASSERT_EQ(RegSetValueExW(key, u"BATCH", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The file is read directly because the spelling of the stored names is what counts here, and
  // the lookups ignore case.
  const std::string hive = ReadFile(hkcu_file());
  EXPECT_NE(hive.find("[Software\\Kovra Software\\Quillet]\n"), std::string::npos) << hive;
  EXPECT_NE(hive.find("\"Batch\" = REG_DWORD 2\n"), std::string::npos) << hive;
  // A second entry under the new spelling would show up here.
  EXPECT_EQ(hive.find("BATCH"), std::string::npos) << hive;
}

// Walks through the cases of the size argument: a size query, a buffer that is too short, a
// missing value, and a buffer given without a size.
TEST_F(Registry, QueryFollowsTheSizeProtocol) {
  const std::vector<BYTE> abc = WideBytes(std::u16string(u"abc") + u'\0');
  ASSERT_EQ(Write(HKEY_CURRENT_USER, kProductKey, u"Folder", REG_SZ, abc), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // Three letters and the terminator make four units of two bytes each.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  // One byte less than the value needs, and filled with a mark so that a partial copy would be
  // seen.
  std::vector<BYTE> buffer(7, 0xEE);
  size = 7;
  EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, buffer.data(), &size),
            ERROR_MORE_DATA);
  // Along with ERROR_MORE_DATA the call reports the size it needs, so a caller can enlarge the
  // buffer and try again.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer, std::vector<BYTE>(7, 0xEE)) << "a short buffer is left alone";

  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // With a buffer but no size the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, buffer.data(), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // The handle was closed above and both of these opens fail, so there is nothing more to close.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_QUERY_VALUE, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key),
            ERROR_FILE_NOT_FOUND)
      << "the hives are separate";
}

TEST_F(Registry, HandlesAndPathsAreCheckedAsOnWindows) {
  HKEY key = nullptr;
  // The access asked for limits what the handle may do later, not the creation itself: the key is
  // made although the handle may only query.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  const BYTE* data = reinterpret_cast<const BYTE*>(&one);
  EXPECT_EQ(RegSetValueExW(key, u"Batch", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED)
      << "opened for reading only";
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // From here on the number is stale. Setting through it, closing it a second time and closing a
  // number that was not handed out here all give the same error.
  EXPECT_EQ(RegSetValueExW(key, u"Batch", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);

  // Two malformed paths with different errors: a leading backslash is a bad path name, while an
  // empty name between two backslashes is an invalid parameter.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\\\Twice", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::u16string(256, u'k').c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER)
      << "a key name has at most 255 characters";
  // Null data is refused only because the size says there are four bytes to read. The root is used
  // as a handle directly, without opening anything.
  EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

  // A sub-key is reached through its parent's handle, too.
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_ALL_ACCESS, &parent),
            ERROR_SUCCESS);
  DWORD disposition = 0;
  // The path is relative to the parent, so the full key is Software\Kovra Software\Quillet\New.
  // Only its last level is missing, and the disposition speaks of that level.
  ASSERT_EQ(RegCreateKeyExW(parent, u"Kovra Software\\Quillet\\New", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  RegCloseKey(parent);
  StoredValue ignored;
  EXPECT_EQ(Read(HKEY_CURRENT_USER, u"Software\\Kovra Software\\Quillet\\New", u"x", &ignored),
            ERROR_FILE_NOT_FOUND)
      << "the key exists, its value does not";
}

// Each row writes a value with no restrictions, puts the row's settings in place, and then tries
// to write, to create a sub-key and to read. The new settings apply from the next call of the same
// process on.
TEST_F(Registry, SettingsDenyAccess) {
  struct Case {
    const char* settings;
    HKEY root;
    const char16_t* path;
    LSTATUS write;
    LSTATUS read;  // of a key that exists
  };
  // Taking away administrator rights blocks writes to HKEY_LOCAL_MACHINE but not reads, and leaves
  // HKEY_CURRENT_USER alone. A denied key blocks both for itself and all below it, in its own hive
  // only and in any case. Whole names are compared: Software\Kovra does not cover Software\Kovra
  // Software. Entries are separated by semicolons, and a root may be given by its short or its
  // long name.
  const Case cases[] = {
      {"", HKEY_LOCAL_MACHINE, kProductKey, ERROR_SUCCESS, ERROR_SUCCESS},
      {"administrator = 0\n", HKEY_LOCAL_MACHINE, kProductKey, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"administrator = 0\n", HKEY_CURRENT_USER, kProductKey, ERROR_SUCCESS, ERROR_SUCCESS},
      {"registry-denied-keys = HKCU\\software\\KOVRA SOFTWARE\n", HKEY_CURRENT_USER, kProductKey,
       ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"registry-denied-keys = HKCU\\Software\\Kovra Software\n", HKEY_LOCAL_MACHINE, kProductKey,
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"registry-denied-keys = HKCU\\Software\\Kovra\n", HKEY_CURRENT_USER, kProductKey,
       ERROR_SUCCESS, ERROR_SUCCESS},
      {"registry-denied-keys = HKLM; HKEY_CURRENT_USER\\Software\n", HKEY_LOCAL_MACHINE,
       kProductKey, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Lifts the settings of the row before. Otherwise the row that denies Software\Kovra would
    // fail at its first write, as the key would still be denied by an earlier row.
    WriteSettings("");
    ASSERT_EQ(Write(c.root, kProductKey, u"Batch", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    WriteSettings(c.settings);
    EXPECT_EQ(Write(c.root, c.path, u"Batch", REG_DWORD, {0, 0, 0, 0}), c.write);
    EXPECT_EQ(
        Write(c.root, u"Software\\Kovra Software\\Quillet\\Sub", u"Batch", REG_DWORD, {0, 0, 0, 0}),
        c.write)
        << "creating a key below";
    StoredValue stored;
    EXPECT_EQ(Read(c.root, c.path, u"Batch", &stored), c.read);
    // Only where reading is still allowed can the old data be seen. The refused write carried 0,
    // so a 1 proves that nothing was stored.
    if (c.write != ERROR_SUCCESS && c.read == ERROR_SUCCESS) {
      EXPECT_EQ(stored.data, (std::vector<BYTE>{1, 0, 0, 0})) << "a refused write changes nothing";
    }
  }

  // Bad entries are tried on the setting's own check, without touching a hive: an unknown root, no
  // root at all, an empty key name and a byte that is not UTF-8.
  const kq::SettingDefinition* denied = kq::FindSetting(kq::kRegistryDeniedKeysSetting);
  ASSERT_NE(denied, nullptr);
  for (const char* bad : {"HKXX\\Software", "Software", "HKCU\\a\\\\b", "HKCU\\\xFF"}) {
    EXPECT_FALSE(denied->is_valid(bad)) << bad;
  }
}

// Gives each writer names of its own, such as "writer 1 value 7", so that no write replaces
// another and every one of them can be looked for afterwards. Widening char by char works because
// the text is ASCII.
std::u16string ValueName(int writer, int index) {
  const std::string name = "writer " + std::to_string(writer) + " value " + std::to_string(index);
  return std::u16string(name.begin(), name.end());
}

// Two processes add 40 values each to the same key. Every write changes the one hive file, so if
// both could read it, add a value and write it back at the same time, the later one would drop the
// other's value. All 80 must be there at the end.
TEST_F(Registry, TwoWritingProcessesLoseNothing) {
  constexpr int kValuesEach = 40;
  pid_t writers[2];
  for (int writer = 0; writer < 2; ++writer) {
    writers[writer] = fork();
    ASSERT_GE(writers[writer], 0);
    // Only the child comes in here. It leaves through _exit so that it neither returns into the
    // test runner as a second copy of it nor runs the parent's exit handlers. Its failures travel
    // as an exit status, since a failed check in the child would not be counted by the parent.
    if (writers[writer] == 0) {
      for (int i = 0; i < kValuesEach; ++i) {
        const std::u16string name = ValueName(writer, i);
        if (Write(HKEY_CURRENT_USER, kProductKey, name.c_str(), REG_DWORD,
                  {static_cast<BYTE>(i), 0, 0, 0}) != ERROR_SUCCESS) {
          _exit(1);
        }
      }
      _exit(0);
    }
  }
  // Both writers must have ended before the values are counted. A child killed by a signal fails
  // the test as well as one that exits with 1.
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::u16string name = ValueName(writer, i);
      StoredValue stored;
      ASSERT_EQ(Read(HKEY_CURRENT_USER, kProductKey, name.c_str(), &stored), ERROR_SUCCESS)
          << writer << " " << i;
      EXPECT_EQ(stored.data, (std::vector<BYTE>{static_cast<BYTE>(i), 0, 0, 0}));
    }
  }
}

// Plants one damaged hive after another and expects ERROR_BADDB from opening, creating and setting
// alike. The file must afterwards hold the same bytes, so that whatever can still be saved from it
// is not lost.
TEST_F(Registry, DamagedHivesFailEveryCallAndStayAsTheyAre) {
  // Its parents unlisted; had each level become a key, reading it would take
  // time and memory quadratic in its length.
  std::string deep_key = "[a";
  // Gives 20,001 levels in a line of only 40,004 bytes. The paths of all the levels, each spelled
  // out in full, would together have about 400 million characters.
  for (int level = 0; level < 20000; ++level) deep_key += "\\a";
  deep_key += "]\n";
  // The number 4294967296 is 2^32, one more than a REG_DWORD can hold. Of the two hex rows, the
  // first has a byte of one digit and the second a comma with no byte after it. The last text is
  // 17 MiB long.
  const std::string damaged[] = {
      "\"Batch\" = REG_DWORD 1\n",                                       // a value before any key
      "[Software\n",                                                     // an unclosed key
      "[Software]\n\"Batch\" = REG_DWORD 1\n\"BATCH\" = REG_DWORD 2\n",  // a value twice
      "[Software]\n[software]\n",                                        // a key twice
      "[]\n[]\n",                                                        // the root key twice
      "[Software\\\\Twice]\n",                                           // an empty key name
      "[Software]\n\"Batch\" = REG_DWORD 4294967296\n",                  // too large a number
      "[Software]\n\"Batch\" = REG_SZ \"unterminated\n",
      "[Software]\n\"Batch\" = REG_BINARY hex:0,12\n",
      "[Software]\n\"Batch\" = REG_BINARY hex:12,\n",
      "[Software]\n\"Batch\" = REG_SZ \"\\q\"\n",  // an unknown escape
      "[Software]\n\"B\xFF\" = REG_DWORD 1\n",     // not UTF-8
      "[Software]\n\"Batch\" = REG_NOTHING 1\n",
      "[Software\\Kovra Software]\n",  // a key before its parent
      "[Software]\n[Software\\a\\b]\n",
      deep_key,
      std::string(17 << 20, '#'),  // beyond the size limit
  };
  for (const std::string& text : damaged) {
    // Cut short because some of the texts are far too long to print with a failure.
    SCOPED_TRACE(text.substr(0, 60));
    WriteFile(hkcu_file(), text);
    HKEY key = nullptr;
    // The whole file is judged before the key is looked up: several rows list Software correctly
    // and have their damage after it, and still the open fails.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_ALL_ACCESS, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    const BYTE zero[4] = {};
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Batch", 0, REG_DWORD, zero, 4), ERROR_BADDB);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which may be
    // megabytes long.
    EXPECT_TRUE(ReadFile(hkcu_file()) == text) << "a damaged hive is never written over";
  }
}

TEST_F(Registry, DeepChainOfListedKeysReadsInLinearTime) {
  // Every level listed after its parent, as Text() writes them: 3 MB of
  // keys. Walking each key's path from the root again would take time cubic
  // in the depth (minutes here).
  constexpr int kDepth = 1700;
  std::string text = "[a]\n\"V\" = REG_DWORD 7\n";
  std::string path = "a";
  // Starts at 1 because the first level is already in the text. The key at level n takes 2n + 2
  // bytes, so 1700 of them make 2,895,100 bytes, below the size that the damaged-hive test expects
  // to be refused.
  for (int level = 1; level < kDepth; ++level) {
    path += "\\a";
    text += "[" + path + "]\n";
  }
  WriteFile(hkcu_file(), text);
  StoredValue stored;
  // A value of the very first key is enough to measure the reading of all of them, since the file
  // is checked to its end before the call can succeed.
  ASSERT_EQ(Read(HKEY_CURRENT_USER, u"a", u"V", &stored), ERROR_SUCCESS);
  EXPECT_EQ(stored.data, (std::vector<BYTE>{7, 0, 0, 0}));
}

// Stores a string with quotes, a number and a byte list, so that the mutants strike each of these
// notations, then tries one read and one write on every mutant.
TEST_F(Registry, MutatedHivesFailCleanly) {
  ASSERT_EQ(Write(HKEY_CURRENT_USER, kProductKey, u"DestName", REG_SZ,
                  WideBytes(std::u16string(u"x \"1\".pdf") + u'\0')),
            ERROR_SUCCESS);
  ASSERT_EQ(Write(HKEY_CURRENT_USER, kProductKey, u"Batch", REG_DWORD, {1, 0, 0, 0}),
            ERROR_SUCCESS);
  ASSERT_EQ(Write(HKEY_CURRENT_USER, kProductKey, u"Blob", REG_BINARY, {1, 2, 3}), ERROR_SUCCESS);
  const std::string original = ReadFile(hkcu_file());

  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 3, 300)) {
    SCOPED_TRACE(mutant.description);
    WriteFile(hkcu_file(), mutant.bytes);
    StoredValue stored;
    const LSTATUS read = Read(HKEY_CURRENT_USER, kProductKey, u"Batch", &stored);
    // All three results are fair: the change may have missed the value, renamed it or its key, or
    // spoiled the file.
    EXPECT_TRUE(read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND || read == ERROR_BADDB)
        << read;
    const LSTATUS written =
        Write(HKEY_CURRENT_USER, kProductKey, u"Batch", REG_DWORD, {0, 0, 0, 0});
    // ERROR_FILE_NOT_FOUND is not allowed here, because a write makes the key and the value it
    // does not find.
    EXPECT_TRUE(written == ERROR_SUCCESS || written == ERROR_BADDB) << written;
    // Reading and writing must agree on what is damaged. A mutant that passes as a hive may be
    // rewritten, so its bytes are not compared.
    if (read == ERROR_BADDB) {
      EXPECT_EQ(written, ERROR_BADDB);
      EXPECT_TRUE(ReadFile(hkcu_file()) == mutant.bytes);
    }
  }
}

// Values cross between the library and the tool in both directions: what one writes the other must
// read with the same type and bytes.
TEST_F(Registry, KqMachineReadsAndWritesTheHives) {
  ASSERT_EQ(Write(HKEY_CURRENT_USER, kProductKey, u"Batch", REG_DWORD, {0, 0, 0, 0}),
            ERROR_SUCCESS);
  kqtest::ProcessResult get =
      RunKqMachine({"reg", "get", "HKCU", "software\\kovra software\\quillet", "BATCH"});
  EXPECT_TRUE(get.ExitedWith(0)) << get.err;
  EXPECT_EQ(get.out, "REG_DWORD 0\n");

  const kqtest::ProcessResult missing =
      RunKqMachine({"reg", "get", "HKLM", "Software\\Kovra Software\\Quillet", "Batch"});
  // A value that is not there gives exit status 1 and leaves standard output empty, so a script
  // cannot take an error message for data.
  EXPECT_TRUE(missing.ExitedWith(1));
  EXPECT_EQ(missing.out, "");

  // The first field holds the last arguments of "reg set"; type and data are what the library must
  // then find, and shown is the line "reg get" must print.
  struct SetCase {
    std::vector<std::string> type_and_data;
    DWORD type;
    std::vector<BYTE> data;
    std::string shown;
  };
  // The tool adds the terminator to a REG_SZ: C:\out has 6 characters and is stored as 14 bytes,
  // and an empty text as two zero bytes. 4294967295 is the largest REG_DWORD.
  const SetCase sets[] = {
      {{"REG_SZ", "C:\\out"},
       REG_SZ,
       WideBytes(std::u16string(u"C:\\out") + u'\0'),
       "REG_SZ C:\\out\n"},
      {{"REG_SZ", ""}, REG_SZ, {0, 0}, "REG_SZ \n"},
      {{"REG_DWORD", "4294967295"}, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, "REG_DWORD 4294967295\n"},
      {{"REG_BINARY", "hex:00,ff"}, REG_BINARY, {0x00, 0xFF}, "REG_BINARY hex:00,ff\n"},
  };
  // Every round sets the same value, so each replaces the type and data of the one before. The
  // REG_BINARY of the last round is what the dump below must show.
  for (const SetCase& set : sets) {
    std::vector<std::string> arguments = {"reg", "set", "HKLM", "Software\\Kovra Software\\Quillet",
                                          "Value"};
    arguments.insert(arguments.end(), set.type_and_data.begin(), set.type_and_data.end());
    const kqtest::ProcessResult result = RunKqMachine(arguments);
    ASSERT_TRUE(result.ExitedWith(0)) << result.err;
    StoredValue stored;
    ASSERT_EQ(Read(HKEY_LOCAL_MACHINE, kProductKey, u"Value", &stored), ERROR_SUCCESS);
    EXPECT_EQ(stored.type, set.type);
    EXPECT_EQ(stored.data, set.data);
    get = RunKqMachine({"reg", "get", "HKLM", "Software\\Kovra Software\\Quillet", "Value"});
    EXPECT_EQ(get.out, set.shown);
  }

  // Data that does not fit its type gives exit status 1, while an unknown root name gives 2.
  EXPECT_TRUE(
      RunKqMachine({"reg", "set", "HKCU", "K", "V", "REG_DWORD", "4294967296"}).ExitedWith(1));
  EXPECT_TRUE(RunKqMachine({"reg", "set", "HKCU", "K", "V", "REG_BINARY", "0,1"}).ExitedWith(1));
  EXPECT_TRUE(RunKqMachine({"reg", "get", "HKXX", "K", "V"}).ExitedWith(2));

  const kqtest::ProcessResult dump = RunKqMachine({"reg", "dump", "HKLM"});
  EXPECT_TRUE(dump.ExitedWith(0));
  EXPECT_NE(
      dump.out.find("[Software\\Kovra Software\\Quillet]\n\"Value\" = REG_BINARY hex:00,ff\n"),
      std::string::npos)
      << dump.out;

  WriteFile(hkcu_file(), "[Software]\nnot a value\n");
  const kqtest::ProcessResult damaged = RunKqMachine({"reg", "dump"});
  EXPECT_TRUE(damaged.ExitedWith(1));
  EXPECT_NE(damaged.err.find("registry-hkcu: line 2"), std::string::npos) << damaged.err;
}

}  // namespace
