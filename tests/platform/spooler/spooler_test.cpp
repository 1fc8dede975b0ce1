// The print spooler stand-in: one store of the machine root for printers and
// the default printer.
#include "platform/spooler/spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/spooler_store.h"
#include "tests/support/mutation.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/process_runner.h"

namespace {

// Drives the printer functions and the machine tool's printer commands against one store file
// under the test's own root. A test seeds the store through AddPrinter, then reads or changes it
// through the Windows-style calls in this process or through the tool in another one. Both ways
// meet in the same file, so a change made on one side has to show on the other. The damage test
// goes beneath both: it overwrites the file's bytes and checks that the calls refuse it or still
// read it consistently.
class Spooler : public OwnMachineRootTest {
 protected:
  // Lists the port and the driver before the printer that names them, because a store whose
  // printer names an unlisted port or driver counts as damaged. The Has checks let several
  // printers share a port such as LPT1:, which may be listed only once.
  void AddPrinter(const std::u16string& name, const std::u16string& driver,
                  const std::u16string& port = u"LPT1:") {
    const DWORD status = kq::ChangeSpooler([&](kq::SpoolerStore& store) -> DWORD {
      if (!store.HasPort(port)) store.AddPort(port);
      if (!store.HasDriver(driver)) store.AddDriver(driver);
      return store.AddPrinter({name, driver, port});
    });
    // A fatal assertion in a void helper returns from the helper alone; the calling test carries
    // on with its next line.
    ASSERT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
  }

  std::string store_path() const { return root() + "/spooler"; }

  // Reads in binary, so the result can be compared byte for byte with what a test wrote. A file
  // that can't be opened gives an empty string.
  std::string ReadStoreFile() const {
    std::ifstream file(store_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Passes this test's root on, so the tool works on the same store as the calls made in this
  // process.
  kqtest::ProcessResult RunKqMachine(const std::vector<std::string>& arguments) {
    return kqtest::RunKqMachine(root(), arguments);
  }
};

// The default printer as GetDefaultPrinterW reports it; nullopt for none.
std::optional<std::u16string> DefaultPrinter() {
  // The count is in characters and includes the terminator, so names of up to 259 characters fit.
  // Every failure becomes nullopt, a damaged store as much as a missing default; callers tell them
  // apart by reading GetLastError straight afterwards.
  WCHAR name[260];
  DWORD count = 260;
  if (!GetDefaultPrinterW(name, &count)) return std::nullopt;
  return std::u16string(name);
}

TEST_F(Spooler, EnumPrintersPacksRecordsWithTheTwoCallProtocol) {
  AddPrinter(u"Office Laser", u"Laser Driver");
  AddPrinter(u"Kovra Quillet Printer", u"Kovra Quillet Printer Driver", u"KOVRA_QUILLET:");
  ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));

  DWORD needed = 0;
  // Starts at a value the call can't plausibly report, so the later check for 0 proves that a
  // refused call writes it too.
  DWORD returned = 99;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  // Strictly more than two records, since the strings they point to need room in the same buffer.
  ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2W));

  // One byte short: refused, and not one byte of the buffer written.
  std::vector<BYTE> short_buffer(needed - 1, 0xAB);
  // A second variable keeps the first answer intact, so the two can be compared.
  DWORD needed_again = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, short_buffer.data(), needed - 1,
                             &needed_again, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed_again, needed);
  EXPECT_EQ(short_buffer, std::vector<BYTE>(needed - 1, 0xAB));

  // Exactly the size needed; the sanitizer sees any write past it.
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed_again,
                            &returned));
  ASSERT_EQ(returned, 2u);
  PRINTER_INFO_2W records[2];
  // Copies the records but not their strings: the pointers still lead into buffer, which must stay
  // alive for the checks below. The records come in the order the printers were added.
  std::memcpy(records, buffer.data(), sizeof records);
  EXPECT_EQ(std::u16string(records[0].pPrinterName), u"Office Laser");
  EXPECT_EQ(std::u16string(records[0].pDriverName), u"Laser Driver");
  EXPECT_EQ(std::u16string(records[0].pPortName), u"LPT1:");
  // Being the default is reported as an attribute bit, so exactly one of the two records carries
  // it.
  EXPECT_EQ(records[0].Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(std::u16string(records[1].pPrinterName), u"Kovra Quillet Printer");
  EXPECT_EQ(std::u16string(records[1].pDriverName), u"Kovra Quillet Printer Driver");
  EXPECT_EQ(std::u16string(records[1].pPortName), u"KOVRA_QUILLET:");
  EXPECT_EQ(records[1].Attributes, PRINTER_ATTRIBUTE_LOCAL);

  // The buffer is large enough for level 2, so the only thing wrong here is the level, and the
  // error has to say so.
  EXPECT_FALSE(
      EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

// With nothing to list, zero bytes are enough: the sizing call itself succeeds instead of
// reporting a short buffer. The 99s show that both outputs are written.
TEST_F(Spooler, NoPrintersEnumerateAsAnEmptyList) {
  DWORD needed = 99;
  DWORD returned = 99;
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
}

TEST_F(Spooler, DefaultPrinterRules) {
  struct Case {
    const char* what;
    bool with_printers;
    const char16_t* default_before;  // null: none
    const char16_t* set;             // null: SetDefaultPrinterW(nullptr)
    BOOL result;
    DWORD error;                    // when refused
    const char16_t* default_after;  // null: none
  };
  // The name is matched without regard to case but kept as listed: with Office Laser as default,
  // setting "KOVRA quillet PRINTER" makes the default read back as "Kovra Quillet Printer". Empty
  // and null names mean "keep the default, or take the first printer", and fail only when there is
  // no printer to take.
  const Case cases[] = {
      {"a listed printer", true, nullptr, u"Kovra Quillet Printer", TRUE, 0,
       u"Kovra Quillet Printer"},
      {"another case keeps the listed spelling", true, u"Office Laser", u"KOVRA quillet PRINTER",
       TRUE, 0, u"Kovra Quillet Printer"},
      {"an unknown name is refused", true, u"Office Laser", u"Nowhere", FALSE,
       ERROR_INVALID_PRINTER_NAME, u"Office Laser"},
      {"an empty name keeps the default", true, u"Kovra Quillet Printer", u"", TRUE, 0,
       u"Kovra Quillet Printer"},
      {"a null name keeps the default", true, u"Kovra Quillet Printer", nullptr, TRUE, 0,
       u"Kovra Quillet Printer"},
      {"an empty name without a default takes the first", true, nullptr, u"", TRUE, 0,
       u"Office Laser"},
      {"an empty name without printers", false, nullptr, u"", FALSE, ERROR_INVALID_PRINTER_NAME,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row from no store at all, so the default left by the row before can't leak in. A
    // row without printers therefore also checks that a missing file reads as an empty store, not
    // a damaged one.
    std::remove(store_path().c_str());
    if (c.with_printers) {
      AddPrinter(u"Office Laser", u"Laser Driver");
      AddPrinter(u"Kovra Quillet Printer", u"Kovra Quillet Printer Driver");
    }
    if (c.default_before) {
      ASSERT_TRUE(SetDefaultPrinterW(c.default_before));
    }
    // Clears the error, so one left by the setup can't pass for the refusal's own.
    SetLastError(0);
    EXPECT_EQ(SetDefaultPrinterW(c.set), c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.default_after) {
      EXPECT_EQ(DefaultPrinter(), std::u16string(c.default_after));
    } else {
      // The next line reads the error this call leaves behind, so no other call may come between
      // them.
      EXPECT_EQ(DefaultPrinter(), std::nullopt);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST_F(Spooler, GetDefaultPrinterReportsTheCountItNeeds) {
  AddPrinter(u"Office Laser", u"Laser Driver");
  ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));
  // "Office Laser" has 12 characters, and the terminator makes 13.
  const DWORD with_terminator = 13;

  struct Case {
    DWORD given;
    bool with_buffer;
    BOOL result;
  };
  // A null buffer is refused even with a sufficient count, 12 is one too few, 13 fits exactly and
  // 260 has room to spare.
  const Case cases[] = {{0, false, FALSE},
                        {with_terminator, false, FALSE},
                        {with_terminator - 1, true, FALSE},
                        {with_terminator, true, TRUE},
                        {260, true, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // One element more than the count admits: it gives the row with count 0 some storage and shows
    // a refused call writing just past the limit.
    std::vector<WCHAR> buffer(c.given + 1, u'#');
    DWORD count = c.given;
    EXPECT_EQ(GetDefaultPrinterW(c.with_buffer ? buffer.data() : nullptr, &count), c.result);
    // The count comes back as 13 on success as well as on refusal, not as the size that was given.
    EXPECT_EQ(count, with_terminator);
    if (c.result) {
      EXPECT_EQ(std::u16string(buffer.data()), u"Office Laser");
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      EXPECT_EQ(buffer, std::vector<WCHAR>(c.given + 1, u'#')) << "nothing written";
    }
  }
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, OpenAndClosePrinter) {
  AddPrinter(u"Office Laser", u"Laser Driver");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  WCHAR other_case[] = u"OFFICE LASER";
  ASSERT_TRUE(OpenPrinterW(other_case, &printer, &defaults));
  EXPECT_TRUE(ClosePrinter(printer));
  // The first close ends the handle, so the same value is refused the second time.
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  WCHAR unknown[] = u"Nowhere";
  EXPECT_FALSE(OpenPrinterW(unknown, &printer, &defaults));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(Spooler, DamagedStoresFailCleanly) {
  AddPrinter(u"Office Laser", u"Laser Driver");
  AddPrinter(u"Kovra \"Quillet\" Printer", u"Kovra Quillet Printer Driver");
  ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));
  // A valid store whose second printer has quotes in its name, so the mutants also disturb quoted
  // text that contains quotes.
  const std::string original = ReadStoreFile();

  std::vector<std::string> damaged = {
      "printer \"P\" driver \"D\" port \"LPT1:\"\n",    // a driver and port never listed
      "port \"LPT1:\"\ndriver \"D\"\ndefault \"P\"\n",  // a default that is no printer
      "port \"LPT1:\"\nport \"lpt1:\"\n",               // a port twice
      "printer \"P\"\n",
      std::string(2 << 20, '#'),  // beyond the size limit
  };
  // Only the handwritten texts must be refused. A mutant may still be a valid store, so for
  // mutants the checks follow whatever the first call reported.
  const size_t surely_damaged = damaged.size();
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 7, 200)) {
    damaged.push_back(mutant.bytes);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string& text = damaged[i];
    SCOPED_TRACE(text.substr(0, 80));
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(store_path(), std::ios::binary | std::ios::trunc) << text;
    DWORD needed = 0;
    DWORD returned = 0;
    const BOOL listed =
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    // Saved at once, since later calls replace it. It means something only if the listing failed.
    const DWORD error = GetLastError();
    if (i < surely_damaged) {
      EXPECT_FALSE(listed);
      EXPECT_EQ(error, static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    }
    // Once a store is judged damaged, reading and setting the default must fail as well, and the
    // file must keep its exact bytes.
    if (!listed && error == RPC_S_SERVER_UNAVAILABLE) {
      EXPECT_FALSE(DefaultPrinter());
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
      EXPECT_FALSE(SetDefaultPrinterW(u"Office Laser"));
      EXPECT_TRUE(ReadStoreFile() == text) << "a damaged store is never written over";
    } else if (!listed) {
      // A readable store with printers can fail the sizing call only for lack of room, and the
      // size it reported must then be enough.
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      std::vector<BYTE> buffer(needed);
      EXPECT_TRUE(
          EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned));
    }
  }
}

TEST_F(Spooler, KqMachineInstallsAndListsPrinters) {
  EXPECT_TRUE(
      RunKqMachine({"printer", "add", "Office Laser", "--driver", "Laser Driver"}).ExitedWith(0));
  EXPECT_TRUE(RunKqMachine({"printer", "add", "Kovra Quillet Printer", "--driver",
                            "Kovra Quillet Printer Driver", "--port", "KOVRA_QUILLET:"})
                  .ExitedWith(0));
  // Differs from the first printer only in case, so it counts as a duplicate.
  const kqtest::ProcessResult again =
      RunKqMachine({"printer", "add", "office laser", "--driver", "Other"});
  EXPECT_TRUE(again.ExitedWith(1));
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  // A refused name exits with 1, while a command line lacking its driver exits with 2.
  EXPECT_TRUE(RunKqMachine({"printer", "add", "A,B", "--driver", "D"}).ExitedWith(1));
  EXPECT_TRUE(RunKqMachine({"printer", "add", "NoDriver"}).ExitedWith(2));

  // The exact output also proves that the refused additions left nothing behind. The first printer
  // shows LPT1: because no port was given for it.
  const kqtest::ProcessResult list = RunKqMachine({"printer", "list"});
  EXPECT_EQ(list.out,
            "Office Laser\tLaser Driver\tLPT1:\n"
            "Kovra Quillet Printer\tKovra Quillet Printer Driver\tKOVRA_QUILLET:\n");

  EXPECT_TRUE(RunKqMachine({"printer", "default"}).ExitedWith(1)) << "no default yet";
  EXPECT_TRUE(RunKqMachine({"printer", "default", "Nowhere"}).ExitedWith(1));
  EXPECT_TRUE(RunKqMachine({"printer", "default", "office LASER"}).ExitedWith(0));
  EXPECT_EQ(RunKqMachine({"printer", "default"}).out, "Office Laser\n");
  // The tool's change is visible in this process; the lines below check the opposite direction.
  EXPECT_EQ(DefaultPrinter(), u"Office Laser");

  ASSERT_TRUE(SetDefaultPrinterW(u"Kovra Quillet Printer"));
  EXPECT_EQ(RunKqMachine({"printer", "default"}).out, "Kovra Quillet Printer\n");
}

}  // namespace
