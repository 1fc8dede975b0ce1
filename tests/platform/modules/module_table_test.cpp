// Modules built into the platform: loading, exports, and the settings that
// make them missing.
#include "platform/modules/module_table.h"

#include <gtest/gtest.h>

#include "platform/machine/settings_table.h"
#include "platform/spooler/spooler.h"
#include "tests/support/own_machine_root.h"

namespace {

// Checks the handles that LoadLibraryW gives out: which exports GetProcAddress finds through them,
// how long they stay valid, and which settings make them fail. Loads are counted, so a handle
// answers until FreeLibrary has matched each load. The hidden-modules setting takes away a whole
// module or one export, and the test that uses it writes the settings before it loads.
class ModuleTable : public OwnMachineRootTest {};

using GetDefaultPrinterEntry = BOOL (*)(LPWSTR, LPDWORD);

TEST_F(ModuleTable, WinspoolExportsTheDefaultPrinterCalls) {
  const HMODULE winspool = LoadLibraryW(u"winspool.drv");
  ASSERT_NE(winspool, nullptr);
  // This second load adds to the count, which is why two FreeLibrary calls are needed further
  // down.
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\WINSPOOL.DRV"), winspool)
      << "one module, whatever the spelling";

  const FARPROC entry = GetProcAddress(winspool, "GetDefaultPrinterW");
  ASSERT_NE(entry, nullptr);
  const auto get_default = kq::ExportAs<GetDefaultPrinterEntry>(entry);
  DWORD count = 0;
  // No default printer is set here, so the printer call itself fails with ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(get_default(nullptr, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the real call ran";
  EXPECT_NE(GetProcAddress(winspool, "SetDefaultPrinterW"), nullptr);

  EXPECT_EQ(GetProcAddress(winspool, "getdefaultprinterw"), nullptr) << "exports keep their case";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(winspool, "EnumPrintersW"), nullptr);
  EXPECT_EQ(GetProcAddress(winspool, reinterpret_cast<LPCSTR>(1)), nullptr)
      << "no numbered exports";

  // Two loads were made: the first free leaves one, the second ends the module, and a third has
  // nothing left to free.
  EXPECT_TRUE(FreeLibrary(winspool));
  EXPECT_NE(GetProcAddress(winspool, "GetDefaultPrinterW"), nullptr) << "loaded twice, freed once";
  EXPECT_TRUE(FreeLibrary(winspool));
  EXPECT_EQ(GetProcAddress(winspool, "GetDefaultPrinterW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(winspool));
}

TEST_F(ModuleTable, UnknownModulesAreNotFound) {
  for (const char16_t* name : {u"winspool", u"winspool.dll", u"user32.dll", u"winspool.drvx"}) {
    // Clears the error of the round before, which would otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST_F(ModuleTable, SettingsHideModulesAndExports) {
  struct Case {
    const char* hidden;
    bool module_loads;
    bool get_found;
    bool set_found;
  };
  // The last row mixes in another module, stray blanks and a trailing semicolon; only
  // GetDefaultPrinterW may disappear.
  const Case cases[] = {
      {"", true, true, true},
      {"WINSPOOL.DRV", false, false, false},
      {"winspool.drv!SetDefaultPrinterW", true, true, false},
      {"other.dll; winspool.drv!GetDefaultPrinterW ;", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden);
    WriteSettings(std::string("hidden-modules = ") + c.hidden + "\n");
    const HMODULE winspool = LoadLibraryW(u"winspool.drv");
    EXPECT_EQ(winspool != nullptr, c.module_loads);
    if (!winspool) continue;
    EXPECT_EQ(GetProcAddress(winspool, "GetDefaultPrinterW") != nullptr, c.get_found);
    EXPECT_EQ(GetProcAddress(winspool, "SetDefaultPrinterW") != nullptr, c.set_found);
    FreeLibrary(winspool);
  }

  // Refused are an empty module name, an empty export name, a second "!" and the byte 0xFF.
  const kq::SettingDefinition* hidden = kq::FindSetting(kq::kHiddenModulesSetting);
  ASSERT_NE(hidden, nullptr);
  for (const char* bad : {"!SetDefaultPrinterW", "winspool.drv!", "a!b!c", "x\xFF"}) {
    EXPECT_FALSE(hidden->is_valid(bad)) << bad;
  }
}

}  // namespace
