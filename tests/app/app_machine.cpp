#include "tests/app/app_machine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/library_start.h"
#include "platform/spooler.h"
#include "platform/spooler_store.h"

namespace apptest {

void AppMachineTest::ResetMachine() {
  std::filesystem::remove_all(root());
  ForgetSettings();
}

void AppMachineTest::AddPrinter(const std::u16string& name, const std::u16string& driver) {
  const DWORD result = kq::ChangeSpooler([&](kq::SpoolerStore& store) -> DWORD {
    if (!store.HasPort(u"LPT1:")) store.AddPort(u"LPT1:");
    if (!store.HasDriver(driver)) store.AddDriver(driver);
    return store.AddPrinter({name, driver, u"LPT1:"});
  });
  ASSERT_EQ(result, ERROR_SUCCESS);
}

std::u16string AppMachineTest::DefaultPrinter() {
  WCHAR name[260] = {};
  DWORD count = 260;
  if (!GetDefaultPrinterW(name, &count)) return u"";
  return name;
}

void LibraryMachineTest::SetUp() {
  AppMachineTest::SetUp();
  ASSERT_EQ(StartLibrary(), 1);
}

void LibraryMachineTest::TearDown() {
  StopLibrary();
  AppMachineTest::TearDown();
}

}  // namespace apptest
