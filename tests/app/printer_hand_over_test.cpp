// Handing a conversion over to the virtual printer: the registry values its
// driver reads and the default printer.
#include "app/printer_hand_over.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/product_printer.h"
#include "app/registry_values.h"
#include "platform/core/tick_count.h"
#include "platform/spooler/spooler.h"
#include "tests/app/app_machine.h"
#include "tests/app/registry_reading.h"

namespace {

using apptest::ReadProductDword;

// FindProductPrinter compares driver names with this one case-sensitively: the row with the
// lower-case name finds no printer.
constexpr char16_t kProductDriver[] = u"Kovra Quillet Printer Driver";

class PrinterHandOver : public apptest::AppMachineTest {
 protected:
  // The default printer is "Office Laser"; the product's printer follows it
  // in the spooler's list.
  void AddOfficeAndProductPrinters() {
    AddPrinter(u"Office Laser", u"Laser Driver");
    AddPrinter(u"Kovra Quillet Printer", kProductDriver);
    ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));
  }
};

// The size is given in bytes and may take in NULs, where a plain C string would stop: u"abc" with
// its terminator is 4 units of 2 bytes, so 8.
std::string Bytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Text has to arrive with its closing NUL, and a number as its four bytes in memory order; that
// goes for REG_DWORD_BIG_ENDIAN too, whose bytes are not swapped. The last two types are not
// written, yet the call still returns 1.
TEST_F(PrinterHandOver, WriteRegValueStoresEachTypeAsTheDriverReadsIt) {
  const DWORD number = 0x01020304;
  const struct {
    DWORD type;
    const void* data;
    std::optional<std::string> stored;  // null: nothing written
  } cases[] = {
      {REG_SZ, u"abc", Bytes(u"abc", 8)},
      {REG_SZ, u"", Bytes(u"", 2)},
      {REG_EXPAND_SZ, u"%TEMP%", Bytes(u"%TEMP%", 14)},
      {REG_DWORD, &number, Bytes(&number, 4)},
      {REG_DWORD_BIG_ENDIAN, &number, Bytes(&number, 4)},
      {REG_BINARY, &number, std::nullopt},
      {REG_MULTI_SZ, u"a\0b\0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Without a fresh machine, the value of the row before could still be there when a row expects
    // none.
    ResetMachine();
    EXPECT_EQ(WriteRegValue(HKEY_CURRENT_USER, kProductKey, u"Value", c.data, c.type), 1);
    const auto value = apptest::ReadRegistryValue(HKEY_CURRENT_USER, kProductKey, u"Value");
    if (!c.stored) {
      EXPECT_FALSE(value);
      HKEY key = nullptr;  // the key was made all the same
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_QUERY_VALUE, &key),
                ERROR_SUCCESS);
      RegCloseKey(key);
      continue;
    }
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->bytes, *c.stored);
  }
}

// Denying the product's key, or HKCU\Software above it, sends the value to HKEY_LOCAL_MACHINE.
// With the whole user hive denied and administrator set to 0, it is stored in neither hive.
TEST_F(PrinterHandOver, ValuesFallBackToTheMachineOnlyWhenTheUserKeyIsDenied) {
  const struct {
    const char* settings;
    std::optional<DWORD> user;
    std::optional<DWORD> machine;
  } cases[] = {
      {"", 2, std::nullopt},
      {"registry-denied-keys = HKCU\\Software\\Kovra Software\\Quillet\n", std::nullopt, 2},
      {"registry-denied-keys = HKCU\\Software\n", std::nullopt, 2},
      {"registry-denied-keys = HKCU\nadministrator = 0\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    ResetMachine();
    WriteSettings(c.settings);
    // The stored number is not the argument: 1 goes in and 2 is read back. The settings have to be
    // written first, as they decide which hive takes the value.
    SetFontEmbedValue(1);
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue), c.user);
    EXPECT_EQ(ReadProductDword(HKEY_LOCAL_MACHINE, kFontEmbedValue), c.machine);
  }
}

// Setting and clearing differ: the switch writes 1 to the user's hive alone, while the restore
// writes 0 to both, so the machine's hive goes from no value to 0.
TEST_F(PrinterHandOver, BatchIsSetWhereItCanBeAndClearedInBothHives) {
  AddOfficeAndProductPrinters();
  EXPECT_EQ(SwitchToVirtualPrinter(), 0);
  EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 1u);
  EXPECT_FALSE(ReadProductDword(HKEY_LOCAL_MACHINE, kBatchValue));

  EXPECT_EQ(RestoreDefaultPrinter(), 0);
  EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 0u);
  EXPECT_EQ(ReadProductDword(HKEY_LOCAL_MACHINE, kBatchValue), 0u);
}

TEST_F(PrinterHandOver, TheFirstPrinterWithTheProductDriverBecomesTheDefault) {
  const struct {
    const char* name;
    // Added in this order, which decides between two product printers: Quillet A is found because
    // it comes before Quillet B.
    std::vector<std::pair<std::u16string, std::u16string>> printers;  // name, driver
    bool office_default;
    std::u16string found;  // empty: none
  } cases[] = {
      {"two product printers",
       {{u"Office Laser", u"Laser Driver"},
        {u"Quillet A", kProductDriver},
        {u"Quillet B", kProductDriver}},
       true,
       u"Quillet A"},
      {"driver name in other case",
       {{u"Office Laser", u"Laser Driver"}, {u"Quillet", u"kovra quillet printer driver"}},
       true,
       u""},
      {"no product printer", {{u"Office Laser", u"Laser Driver"}}, true, u""},
      {"no printer at all", {}, false, u""},
      {"product printer only", {{u"Quillet", kProductDriver}}, false, u"Quillet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMachine();
    for (const auto& [name, driver] : c.printers) AddPrinter(name, driver);
    if (c.office_default) {
      ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));
    }
    const std::u16string before = DefaultPrinter();

    WCHAR found[kPrinterNameLength] = {};
    EXPECT_EQ(FindProductPrinter(found), c.found.empty() ? 0 : 1);
    EXPECT_EQ(std::u16string(found), c.found);

    // Finding no product printer is no failure: the switch still returns 0 and sets the batch
    // value, and the default stays as it was.
    EXPECT_EQ(SwitchToVirtualPrinter(), 0);
    const std::u16string during = c.found.empty() ? before : c.found;
    EXPECT_EQ(DefaultPrinter(), during);
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 1u);

    RestoreDefaultPrinter();
    // With no default before, the empty name restored changes nothing.
    EXPECT_EQ(DefaultPrinter(), before.empty() ? during : before);
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 0u);
  }
}

TEST_F(PrinterHandOver, SwitchGivesUpWhenTheDefaultNeverReadsBack) {
  for (const char* hidden : {"winspool.drv!SetDefaultPrinterW", "winspool.drv"}) {
    SCOPED_TRACE(hidden);
    ResetMachine();
    AddOfficeAndProductPrinters();
    WriteSettings(std::string("hidden-modules = ") + hidden + "\n");
    // Several tries, each a quarter of the time limit later.
    kq::DriveTickCount(5000, 250000);

    EXPECT_EQ(SwitchToVirtualPrinter(), -2);
    // The batch value is set only once the new default has read back, so giving up leaves it
    // absent from both hives.
    EXPECT_FALSE(ReadProductDword(HKEY_CURRENT_USER, kBatchValue));
    EXPECT_FALSE(ReadProductDword(HKEY_LOCAL_MACHINE, kBatchValue));
    EXPECT_EQ(DefaultPrinter(), u"Office Laser");

    // Restoring after a switch that gave up still succeeds: it writes the zeros and keeps the
    // default.
    EXPECT_EQ(RestoreDefaultPrinter(), 0);
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 0u);
    EXPECT_EQ(ReadProductDword(HKEY_LOCAL_MACHINE, kBatchValue), 0u);
    EXPECT_EQ(DefaultPrinter(), u"Office Laser");
    // The driven clock would outlast this row, so it is put back before the next row or test.
    kq::ResetTickCount();
  }
}

// The clock moves by `step` between the start and the first read-back.
TEST_F(PrinterHandOver, TimeLimitIsAMillionMillisecondsOnAWrappingClock) {
  const struct {
    DWORD start;
    DWORD step;
    // The limit is inclusive and holds across the wrap. From 0xFFFFFF00, the clock reads 999744
    // after 1000000 ms, and the unsigned difference is 1000000 again, which still passes; one
    // millisecond more gives -2.
    int result;
  } cases[] = {
      {1000, 1000000, 0},
      {1000, 1000001, -2},
      {0xFFFFFF00, 1000000, 0},
      {0xFFFFFF00, 1000001, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.step);
    ResetMachine();
    AddOfficeAndProductPrinters();
    kq::DriveTickCount(c.start, c.step);
    EXPECT_EQ(SwitchToVirtualPrinter(), c.result);
    kq::ResetTickCount();
    // The printer was set before the time was taken, so it is the default
    // even when the switch gave up.
    EXPECT_EQ(DefaultPrinter(), u"Kovra Quillet Printer");
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue),
              c.result == 0 ? std::optional<DWORD>(1) : std::nullopt);
    // The earlier default has to be remembered even when the switch gave up, or this call could
    // not bring it back.
    RestoreDefaultPrinter();
    EXPECT_EQ(DefaultPrinter(), u"Office Laser");
  }
}

}  // namespace
