// The registry's A forms, key enumeration and key deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/own_machine_root.h"

namespace {

// Writes registry keys and values through one form of the API and reads them back through the same
// or the other, so that the code page conversion between A and W shows. The helpers open a key, do
// one thing and close it again, and the tests open keys themselves where access rights, sizes or
// the life of a handle matter. Settings written during a test change how the calls after them
// behave, so their place among the calls counts.
constexpr char kKey[] = "Software\\Maker\\Product";

class RegistryAnsi : public OwnMachineRootTest {
 protected:
  // Creates the key and its missing parents, or opens it if it exists. The size includes the
  // terminator, which is stored with the text. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  void WriteA(HKEY root, const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The whole value read in W, without its terminator.
  std::u16string ReadW(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    // Zeroed, so the text ends properly even if a failed read leaves it alone. A value that needs
    // more than 256 units fails the check.
    char16_t text[256] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return text;
  }

  // Gives the names of the direct subkeys in the order of the enumeration, asking for index 0, 1,
  // 2 and so on until ERROR_NO_MORE_ITEMS.
  std::vector<std::string> SubkeysOf(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(root, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      char name[256];
      // Set again in each round, because the call replaces the room offered with the length of the
      // name found.
      DWORD size = sizeof name;
      const LSTATUS status =
          RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      // Any other error would come back for every further index and keep the loop from ending.
      if (status != ERROR_SUCCESS) break;
      EXPECT_EQ(size, std::string(name).size());
      names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
  }
};

// What setup writes in A the converter reads in W, through either code
// page; a character the code page lacks comes back as "?".
TEST_F(RegistryAnsi, TextPassesThroughTheCodePageBothWays) {
  struct Case {
    const char* settings;
    const char* name;  // names and data in that code page
    std::string written;
  };
  // Both rows mean the same name and text: "é" is the two bytes C3 A9 under 65001, which is UTF-8,
  // and the single byte E9 under 1252.
  const Case cases[] = {
      {"ansi-code-page = 65001\n", "Caf\xC3\xA9", "C:\\Program Files\\K\xC3\xB6vra\\"},
      {"ansi-code-page = 1252\n", "Caf\xE9", "C:\\Program Files\\K\xF6vra\\"},
  };
  for (const Case& c : cases) {
    WriteSettings(c.settings);
    WriteA(HKEY_CURRENT_USER, kKey, c.name, c.written);
    EXPECT_EQ(ReadW(HKEY_CURRENT_USER, u"Software\\Maker\\Product", u"Caf\u00E9"),
              u"C:\\Program Files\\K\u00F6vra\\")
        << c.settings;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    char text[64] = {};
    DWORD size = 0;
    DWORD type = 0;
    // Without a buffer the call only reports the type and size. The text takes 25 bytes with its
    // terminator under 65001 and 24 under 1252, as "ö" is two bytes in one and one in the other.
    // The size then serves as the room for the read below.
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, c.written.size() + 1) << c.settings << "sizes count A bytes";
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(text), c.written);
    RegCloseKey(key);
  }

  // Written in W, read in A under 1252: the Greek letter has no place there.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\W", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Two letters and the terminator, so sizeof passes three units of two bytes.
  const char16_t wide[] = u"\u00F6\u03A9";
  ASSERT_EQ(
      RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide), sizeof wide),
      ERROR_SUCCESS);
  char text[8] = {};
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  // Compares the terminator too: F6 for "ö", "?" for the omega, and a zero byte make the 3 bytes
  // reported.
  EXPECT_EQ(std::string(text, size), std::string("\xF6?\0", 3)) << "the settings still say 1252";
  RegCloseKey(key);
}

TEST_F(RegistryAnsi, ShortBuffersGetTheSizeNeeded) {
  WriteA(HKEY_CURRENT_USER, kKey, "Folder", "C:\\Out");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // "C:\Out" needs 7 bytes with its terminator. With room for 4 the call reports 7 and leaves the
  // buffer as it was, with no part of the text in it.
  char text[4] = {'x', 'x', 'x', 'x'};
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "Folder", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(std::string(text, 4), "xxxx");
  RegCloseKey(key);

  // A subkey name and its terminator must fit.
  WriteA(HKEY_CURRENT_USER, "Software\\Maker\\Product\\Child", "V", "1");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // "Child" has 5 letters, so 5 bytes lack room for the terminator and 6 are just enough. On
  // success the size comes back as 5, without the terminator.
  char name[5];
  DWORD name_size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  name_size = 6;
  char fits[6];
  EXPECT_EQ(RegEnumKeyExA(key, 0, fits, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(name_size, 5u);
  RegCloseKey(key);
}

TEST_F(RegistryAnsi, EnumerationIsOrderedWithoutRegardToCase) {
  // "Alpha\Deep" creates Alpha on the way to Deep, and only Alpha is a direct subkey. Sorted by
  // bytes, "Beta1" and "GAMMA" would come before "alpha 2"; without regard to case they follow it.
  for (const char* child : {"beta", "Alpha\\Deep", "GAMMA", "alpha 2", "Beta1"}) {
    WriteA(HKEY_CURRENT_USER, (std::string(kKey) + "\\" + child).c_str(), "V", "1");
  }
  EXPECT_EQ(SubkeysOf(HKEY_CURRENT_USER, kKey),
            (std::vector<std::string>{"Alpha", "alpha 2", "beta", "Beta1", "GAMMA"}));

  // Enumeration needs KEY_ENUMERATE_SUB_KEYS.
  HKEY key = nullptr;
  // The rights are fixed when the key is opened, so the refusal comes from the later call on this
  // handle.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  char name[64];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryAnsi, DeletingKeysAsWindowsDoes) {
  WriteA(HKEY_CURRENT_USER, "Software\\Maker\\Product\\Child", "V", "1");
  // Deletion does not reach down the tree: the child must go first, and then the same call
  // succeeds below.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kKey), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Maker\\Missing"), ERROR_FILE_NOT_FOUND);

  HKEY child = nullptr;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Maker\\Product\\Child", 0, KEY_READ, &child),
      ERROR_SUCCESS);
  // Neither the open handle nor the different case prevents the deletion. The handle stays behind,
  // answers ERROR_KEY_DELETED, and still has to be closed.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Maker\\Product\\CHILD"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
  // The parent key remains, now without subkeys.
  EXPECT_EQ(SubkeysOf(HKEY_CURRENT_USER, "Software\\Maker"), std::vector<std::string>{});
  // An empty path means the key passed in, here the root itself.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED) << "a hive's root";
}

TEST_F(RegistryAnsi, NonAdministratorsReadButNeverWriteTheMachineHive) {
  // Written before the setting changes, since a user without administrator rights could not create
  // it.
  WriteA(HKEY_LOCAL_MACHINE, kKey, "SetupPath", "C:\\Program Files\\Product\\");
  WriteSettings("administrator = 0\n");
  HKEY key = nullptr;
  // KEY_ALL_ACCESS includes the right to write, and asking for it is enough to be refused. The
  // same key opens with KEY_READ below.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED)
      << "even an existing key";
  // Software already exists, so nothing would be created; the access asked for is what gets
  // refused.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[64];
  DWORD size = sizeof text;
  EXPECT_EQ(
      RegQueryValueExA(key, "SetupPath", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
      ERROR_SUCCESS);
  EXPECT_STREQ(text, "C:\\Program Files\\Product\\");
  RegCloseKey(key);
}

}  // namespace
