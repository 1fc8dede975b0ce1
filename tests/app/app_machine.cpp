/*
 * Gives tests a machine root they can wipe, fill with printers and query, in process through the
 * spooler store and wide calls or through the kq-machine program run on the same root. The library
 * fixture nests StartLibrary and StopLibrary inside the base fixture's set-up and tear-down.
 */
#include "tests/app/app_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/library_start.h"
#include "platform/core/named_mutex.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/wide_text.h"
#include "tests/support/process_runner.h"

namespace apptest {

void AppMachineTest::ResetMachine() {
  std::filesystem::remove_all(root());
  ForgetSettings();
}

void AppMachineTest::AddPrinter(const std::u16string& name, const std::u16string& driver) {
  const DWORD result = kq::ChangeSpooler([&](kq::SpoolerStore& store) -> DWORD {
    // Port and driver come before the printer that names them, and only where absent, so several
    // printers can share them.
    if (!store.HasPort(u"LPT1:")) store.AddPort(u"LPT1:");
    if (!store.HasDriver(driver)) store.AddDriver(driver);
    return store.AddPrinter({name, driver, u"LPT1:"});
  });
  ASSERT_EQ(result, ERROR_SUCCESS);
}

std::u16string AppMachineTest::DefaultPrinter() {
  WCHAR name[260] = {};
  // Counted in characters, not bytes, to match the array.
  DWORD count = 260;
  if (!GetDefaultPrinterW(name, &count)) return u"";
  return name;
}

std::string AppMachineTest::Machine(const std::vector<std::string>& arguments) const {
  const kqtest::ProcessResult result = kqtest::RunKqMachine(root(), arguments);
  EXPECT_TRUE(result.ExitedWith(0)) << result.err;
  return result.out;
}

void LibraryMachineTest::SetUp() {
  AppMachineTest::SetUp();
  ASSERT_EQ(StartLibrary(), 1);
}

void LibraryMachineTest::TearDown() {
  StopLibrary();
  AppMachineTest::TearDown();
}

void ExpectMutexFree(LPCWSTR name) {
  DWORD wait = WAIT_FAILED;
  std::thread([name, &wait] {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    wait = WaitForSingleObject(mutex, 0);
    // An abandoned mutex is also owned after the wait, so it is released too, though the check
    // below still fails for it.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }).join();
  EXPECT_EQ(wait, WAIT_OBJECT_0) << kq::Utf8FromWide(name);
}

std::u16string Wide(const std::string& utf8) { return kq::WideFromUtf8(utf8).value(); }

}  // namespace apptest
