// A machine root of the test's own, with helpers to set up its printers and
// to start over within one test.
#pragma once

#include <string>
#include <vector>

#include "platform/core/windows_types.h"
#include "tests/support/own_machine_root.h"

namespace apptest {

class AppMachineTest : public OwnMachineRootTest {
 protected:
  // Forgets the registry, the spooler and the settings: the next call sees
  // a new machine, as after SetUp.
  void ResetMachine();

  // A local printer on port "LPT1:", its driver added where missing.
  void AddPrinter(const std::u16string& name, const std::u16string& driver);

  // The default printer's name; empty when there is none.
  static std::u16string DefaultPrinter();

  // kq-machine on this test's machine; its output, failing the test when it
  // refuses.
  std::string Machine(const std::vector<std::string>& arguments) const;
};

// An AppMachineTest with the library started for each test.
class LibraryMachineTest : public AppMachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Another thread can take the named mutex at once: the calling thread would
// only enter it again if it still held it.
void ExpectMutexFree(LPCWSTR name);

// A UTF-8 path of the test's own as the converter's wide calls take it.
std::u16string Wide(const std::string& utf8);

}  // namespace apptest
