// The spooler's administration calls, as an installer makes them.
#include "platform/spooler/spooler_admin.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/modules/module_table.h"
#include "platform/spooler/spooler_store.h"
#include "tests/support/mutation.h"
#include "tests/support/process_runner.h"
#include "tests/support/seeded_machine.h"

namespace {

constexpr char kX86[] = "Windows NT x86";
constexpr char kX64[] = "Windows x64";  // the machine's own: wow64 is 1
constexpr char kDriver[] = "Product Driver";
constexpr char kPrinter[] = "Product Printer";
constexpr char kPort[] = "PRODUCT:";
constexpr char kX64Folder[] = "C:\\WINDOWS\\system32\\spool\\drivers\\x64";
constexpr char kX86Folder[] = "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86";

// The buffer holds the name as UTF-16 with its terminator, which `c_str()` guarantees is there to
// copy. `PRODUCT:` has 8 units, so it gives (8 + 1) * 2 = 18 bytes; an empty name still gives 2
// zero bytes, not an empty buffer.
std::vector<BYTE> WideName(const std::u16string& name) {
  std::vector<BYTE> bytes((name.size() + 1) * 2);
  std::memcpy(bytes.data(), name.c_str(), bytes.size());
  return bytes;
}

// Public, for the table's calls.
class SpoolerAdmin : public SeededMachineTest {
 public:
  using SeededMachineTest::WriteHostFile;

  // Puts the driver's files into the environment's driver directory.
  void PlaceDriverFiles(const std::string& folder, const std::string& tag = "") {
    // Each file's content is its own name plus the tag, so a test can tell from the text which
    // placing of a file was later copied by AddDriver.
    for (const char* name : {"drv.dll", "ui.dll", "pnt.txt"}) {
      WriteHostFile(Host(folder + "\\" + name), std::string(name) + tag);
    }
  }

  // Registers a driver from files already put in place by PlaceDriverFiles; with a file absent the
  // call is refused with ERROR_FILE_NOT_FOUND. A null environment means the machine's own. The
  // result is the call's own, and the reason for a failure stays in GetLastError.
  BOOL AddDriver(const char* environment, DWORD version = 3, const char* driver_file = "drv.dll",
                 const char* name = kDriver) {
    DRIVER_INFO_3A info{};
    info.cVersion = version;
    // The structure's string fields are not const, hence the casts here and in the helpers below.
    info.pName = const_cast<LPSTR>(name);
    info.pEnvironment = const_cast<LPSTR>(environment);
    info.pDriverPath = const_cast<LPSTR>(driver_file);
    info.pDataFile = const_cast<LPSTR>("pnt.txt");
    info.pConfigFile = const_cast<LPSTR>("ui.dll");
    // A driver without help file, dependent files or default data type passes empty strings, not
    // null. The enumeration test measures these fields with strlen, so they must come back as
    // strings too.
    info.pHelpFile = const_cast<LPSTR>("");
    info.pDependentFiles = const_cast<LPSTR>("");
    info.pDefaultDataType = const_cast<LPSTR>("");
    return AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  }

  // Returns the new printer's handle, which the caller must close, or null with the reason in
  // GetLastError. The structure is a PRINTER_INFO_2A whatever `level` says, so another level
  // serves only to check that it is refused.
  HANDLE AddPrinter(const char* name = kPrinter, const char* port = kPort,
                    const char* driver = kDriver, const char* processor = "WinPrint",
                    DWORD level = 2) {
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<LPSTR>(name);
    info.pPortName = const_cast<LPSTR>(port);
    info.pDriverName = const_cast<LPSTR>(driver);
    info.pPrintProcessor = const_cast<LPSTR>(processor);
    info.pDatatype = const_cast<LPSTR>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    return AddPrinterA(nullptr, level, reinterpret_cast<LPBYTE>(&info));
  }

  // Opens the port monitor, not a printer, because of the name's `XcvMonitor` form. The default
  // has a space after the comma and the refusal table has a spelling without it. Null means the
  // open failed; otherwise the caller closes the handle.
  HANDLE OpenMonitor(const char* name = ", XcvMonitor Local Port",
                     ACCESS_MASK access = SERVER_ACCESS_ADMINISTER) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
    HANDLE monitor = nullptr;
    return OpenPrinterA(const_cast<LPSTR>(name), &monitor, &defaults) ? monitor : nullptr;
  }

  // The monitor's status for "AddPort" of `port`, or of whatever bytes.
  DWORD AddPort(const std::vector<BYTE>& input, const char16_t* command = u"AddPort") {
    // EXPECT is used here because gtest's ASSERT macros return without a value, which a function
    // returning DWORD cannot do.
    HANDLE monitor = OpenMonitor();
    EXPECT_NE(monitor, nullptr);
    DWORD needed = 0;
    // ERROR_SUCCESS is 0, so the status starts as a value no test expects; a call that forgot to
    // write it could not pass for a success.
    DWORD status = 0xDEAD;
    // Two results are kept apart: the call itself must return TRUE even when the monitor refuses
    // the request, and the refusal arrives in `status`.
    EXPECT_TRUE(XcvDataW(monitor, command, input.data(), static_cast<DWORD>(input.size()), nullptr,
                         0, &needed, &status));
    ClosePrinter(monitor);
    return status;
  }

  // Port, driver (own environment) and printer, as an installer adds them.
  void InstallProduct() {
    // The order matters: AddPrinter is refused while its port or driver is unknown, and AddDriver
    // while its files are absent. A failing ASSERT leaves only this helper, so the calling test
    // goes on after it.
    ASSERT_EQ(AddPort(WideName(u"PRODUCT:")), ERROR_SUCCESS);
    PlaceDriverFiles(kX64Folder);
    ASSERT_TRUE(AddDriver(nullptr)) << GetLastError();
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr) << GetLastError();
    ClosePrinter(printer);
  }

  // Opens the printer made by InstallProduct with just the access asked for, so that tests can
  // hold a handle with too few rights. Null leaves the reason in GetLastError.
  HANDLE OpenProductPrinter(ACCESS_MASK access) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    return OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer, &defaults) ? printer : nullptr;
  }

  // The spooler's state is one text file under the test's root. Tests read it to prove that
  // nothing changed and overwrite it to damage it.
  std::string store_path() const { return root() + "/spooler"; }
};

// The call fails with `error`; the handle it may give is closed.
struct Case {
  const char* what;
  std::vector<std::string> settings;  // for kq-machine init, after the product is installed
  // Must return FALSE and leave its own error as the last one, since the loop reads GetLastError
  // right after it. It gets the fixture as an argument because the table's lambdas capture
  // nothing.
  std::function<BOOL(SpoolerAdmin&)> call;
  DWORD error;
};

// Turns a handle into the BOOL that a Case needs. With null it makes no call at all, so the error
// left by the failed open or add survives for the loop to check.
BOOL HandleResult(HANDLE handle) {
  if (handle) ClosePrinter(handle);
  return handle != nullptr;
}

// Every row starts from the same state, the product installed by an administrator, and changes one
// thing. The expected code therefore also shows which check wins when several could apply.
TEST_F(SpoolerAdmin, EveryRefusalHasItsWindowsCode) {
  const Case cases[] = {
      {"directory, level 2",
       {},
       [](SpoolerAdmin&) {
         char folder[300];
         DWORD needed = 0;
         return GetPrinterDriverDirectoryA(nullptr, nullptr, 2, reinterpret_cast<LPBYTE>(folder),
                                           sizeof folder, &needed);
       },
       ERROR_INVALID_LEVEL},
      {"directory, unknown environment",
       {},
       [](SpoolerAdmin&) {
         char folder[300];
         DWORD needed = 0;
         return GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>("Windows IA64"), 1,
                                           reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                           &needed);
       },
       ERROR_INVALID_ENVIRONMENT},
      {"drivers, level 2",
       {},
       [](SpoolerAdmin&) {
         DWORD needed = 0, returned = 0;
         // The empty buffer would also be too small, so ERROR_INVALID_LEVEL shows that the level
         // is judged before the size.
         return EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &returned);
       },
       ERROR_INVALID_LEVEL},
      {"driver, version 2",
       {},
       [](SpoolerAdmin& t) { return t.AddDriver(nullptr, 2); },
       ERROR_INVALID_PARAMETER},
      {"driver, file missing",
       {},
       [](SpoolerAdmin& t) { return t.AddDriver(nullptr, 3, "missing.dll"); },
       ERROR_FILE_NOT_FOUND},
      {"driver, not an administrator",
       {"administrator=0"},
       [](SpoolerAdmin& t) { return t.AddDriver(nullptr); },
       ERROR_ACCESS_DENIED},
      {"delete driver, unknown",
       {},
       [](SpoolerAdmin&) {
         return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Other Driver"));
       },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"delete driver, unknown in that environment",
       {},
       [](SpoolerAdmin&) {
         // The driver is installed, but only for the machine's own x64. Drivers are looked up by
         // name and environment together, so the x86 one is unknown.
         return DeletePrinterDriverA(nullptr, const_cast<LPSTR>(kX86), const_cast<LPSTR>(kDriver));
       },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"delete driver, a printer uses it",
       {},
       [](SpoolerAdmin&) {
         return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver));
       },
       ERROR_PRINTER_DRIVER_IN_USE},
      {"delete driver, not an administrator",
       {"administrator=0"},
       [](SpoolerAdmin&) {
         // A printer still uses this driver, as in the row above, yet the answer is
         // ERROR_ACCESS_DENIED: missing rights are reported ahead of use.
         return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver));
       },
       ERROR_ACCESS_DENIED},
      {"open, unknown printer",
       {},
       [](SpoolerAdmin&) {
         HANDLE printer = nullptr;
         return HandleResult(
             OpenPrinterA(const_cast<LPSTR>("Nobody"), &printer, nullptr) ? printer : nullptr);
       },
       ERROR_INVALID_PRINTER_NAME},
      {"open monitor, not an administrator",
       {"administrator=0"},
       [](SpoolerAdmin& t) { return HandleResult(t.OpenMonitor()); },
       ERROR_ACCESS_DENIED},
      {"open monitor, without administering",
       {},
       [](SpoolerAdmin& t) {
         // The user is an administrator here; the refusal comes from the access asked for, which
         // lacks SERVER_ACCESS_ADMINISTER.
         return HandleResult(t.OpenMonitor(",XcvMonitor Local Port", PRINTER_ACCESS_USE));
       },
       ERROR_ACCESS_DENIED},
      {"open printer for all access, not an administrator",
       {"administrator=0"},
       [](SpoolerAdmin& t) { return HandleResult(t.OpenProductPrinter(PRINTER_ALL_ACCESS)); },
       ERROR_ACCESS_DENIED},
      {"add printer, existing name",
       {},
       [](SpoolerAdmin& t) { return HandleResult(t.AddPrinter("product printer")); },
       ERROR_PRINTER_ALREADY_EXISTS},
      {"add printer, bad name",
       {},
       [](SpoolerAdmin& t) { return HandleResult(t.AddPrinter("Left,Right")); },
       ERROR_INVALID_PRINTER_NAME},
      {"add printer, unknown port",
       {},
       [](SpoolerAdmin& t) { return HandleResult(t.AddPrinter("Second", "LPT9:")); },
       ERROR_UNKNOWN_PORT},
      {"add printer, driver only of another environment",
       {},
       [](SpoolerAdmin& t) {
         t.PlaceDriverFiles(kX86Folder);
         // The driver must really be registered for x86, otherwise the refusal below would come
         // from a failed setup and say nothing about environments.
         EXPECT_TRUE(t.AddDriver(kX86, 3, "drv.dll", "x86 Only"));
         return HandleResult(t.AddPrinter("Second", kPort, "x86 Only"));
       },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"add printer, another print processor",
       {},
       [](SpoolerAdmin& t) {
         return HandleResult(t.AddPrinter("Second", kPort, kDriver, "LPrint"));
       },
       ERROR_UNKNOWN_PRINTPROCESSOR},
      {"add printer, not an administrator",
       {"administrator=0"},
       [](SpoolerAdmin& t) { return HandleResult(t.AddPrinter("Second")); },
       ERROR_ACCESS_DENIED},
      {"add printer, level 1",
       {},
       [](SpoolerAdmin& t) {
         return HandleResult(t.AddPrinter("Second", kPort, kDriver, "WinPrint", 1));
       },
       ERROR_INVALID_LEVEL},
      {"delete printer opened for use only",
       {},
       [](SpoolerAdmin& t) {
         HANDLE printer = t.OpenProductPrinter(PRINTER_ACCESS_USE);
         const BOOL deleted = DeletePrinter(printer);
         // The error is saved before ClosePrinter and put back afterwards, because closing may set
         // a last error of its own and the loop would then check the wrong one.
         const DWORD error = GetLastError();
         ClosePrinter(printer);
         SetLastError(error);
         return deleted;
       },
       ERROR_ACCESS_DENIED},
      {"monitor call on a printer handle",
       {},
       [](SpoolerAdmin& t) {
         HANDLE printer = t.OpenProductPrinter(PRINTER_ACCESS_USE);
         DWORD needed = 0, status = 0;
         const BOOL done = XcvDataW(printer, u"AddPort", nullptr, 0, nullptr, 0, &needed, &status);
         // As in the row above, the error must outlive the close.
         const DWORD error = GetLastError();
         ClosePrinter(printer);
         SetLastError(error);
         return done;
       },
       ERROR_INVALID_HANDLE},
      {"a damaged store",
       {},
       [](SpoolerAdmin& t) {
         // A printer line without a name cannot be parsed. The damage is done inside the call
         // because InstallProduct needs a readable store first.
         WriteHostFile(t.store_path(), "printer\n");
         DWORD needed = 0, returned = 0;
         return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
       },
       RPC_S_SERVER_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left `administrator=0`, and InstallProduct needs the right to add
    // ports, drivers and printers.
    Seed({"administrator=1"});
    // Emptying the store removes the product of the previous row; otherwise adding the same port
    // and printer again would be refused as already existing.
    WriteHostFile(store_path(), "");
    InstallProduct();
    // Applied only after the installation, so that a row without administrator rights still has a
    // product to act on.
    Seed(c.settings);
    // Clears what the setup left behind, so a call that fails without setting an error cannot
    // match by chance.
    SetLastError(0);
    EXPECT_FALSE(c.call(*this));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(SpoolerAdmin, PortMonitorAnswersInItsStatus) {
  EXPECT_EQ(AddPort(WideName(u"PRODUCT:")), ERROR_SUCCESS);
  // Port names are compared without regard to case, so this is the same port again.
  EXPECT_EQ(AddPort(WideName(u"product:")), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(AddPort(WideName(u"")), ERROR_INVALID_PARAMETER);
  std::vector<BYTE> no_terminator = WideName(u"OTHER:");
  // `OTHER:` takes 14 bytes with its terminator; 12 remain, all of them letters of the name.
  no_terminator.resize(no_terminator.size() - 2);
  EXPECT_EQ(AddPort(no_terminator), ERROR_INVALID_PARAMETER);
  std::vector<BYTE> padded = WideName(u"OTHER:");
  // Now 16 bytes: the name ends before the input does. Together with the case above this fixes the
  // rule that the terminator must be exactly the last unit of the input.
  padded.resize(padded.size() + 2, 0);
  EXPECT_EQ(AddPort(padded), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(AddPort(WideName(u"OTHER:"), u"DeletePort"), ERROR_INVALID_PARAMETER);

  // The tool reads the same root from its own process. A single line in the first spelling proves
  // that the duplicate and the refused inputs stored nothing.
  const kqtest::ProcessResult ports = kqtest::RunKqMachine(root(), {"printer", "ports"});
  EXPECT_EQ(ports.out, "PRODUCT:\n");
}

// Installers look these up by name at the moment of use.
TEST_F(SpoolerAdmin, WinspoolExportsWhatInstallersLookUp) {
  InstallProduct();
  HMODULE winspool = LoadLibraryA("winspool.drv");
  ASSERT_NE(winspool, nullptr);
  using SetDefault = BOOL (*)(LPCSTR);
  using GetDefault = BOOL (*)(LPSTR, LPDWORD);
  const auto set_default = kq::ExportAs<SetDefault>(GetProcAddress(winspool, "SetDefaultPrinterA"));
  const auto get_default = kq::ExportAs<GetDefault>(GetProcAddress(winspool, "GetDefaultPrinterA"));
  ASSERT_NE(set_default, nullptr);
  ASSERT_NE(get_default, nullptr);
  EXPECT_NE(GetProcAddress(winspool, "XcvDataW"), nullptr);
  ASSERT_TRUE(set_default(kPrinter));
  char name[64];
  // Too small on purpose. The failing call replaces it with the size required, 15 characters plus
  // the NUL, so 16, and the second call passes that very value back as an exact fit.
  DWORD count = 3;
  EXPECT_FALSE(get_default(name, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, sizeof kPrinter) << "the size with its NUL";
  ASSERT_TRUE(get_default(name, &count));
  EXPECT_STREQ(name, kPrinter);
  FreeLibrary(winspool);

  // A hidden export must look absent to GetProcAddress. The module is released before and loaded
  // again after the setting, so the lookup goes through a fresh load.
  Seed({"hidden-modules=winspool.drv!XcvDataW"});
  winspool = LoadLibraryA("winspool.drv");
  EXPECT_EQ(GetProcAddress(winspool, "XcvDataW"), nullptr);
  FreeLibrary(winspool);
}

TEST_F(SpoolerAdmin, DriverDirectoryAndItsSize) {
  // A null environment stands for the machine's own, x64 here, and names match whatever their
  // case.
  const struct {
    const char* environment;
    std::string folder;
  } cases[] = {{nullptr, kX64Folder}, {"windows nt X86", kX86Folder}, {kX64, kX64Folder}};
  for (const auto& c : cases) {
    char folder[64];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>(c.environment), 1,
                                           reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                           &needed));
    EXPECT_EQ(std::string(folder), c.folder);
    EXPECT_EQ(needed, c.folder.size() + 1);
    // One byte short: the x64 folder has 37 characters, so 38 are needed and 37 offered. The 0xAB
    // filling makes even a partial write visible, and `needed` must come back as 38, which the
    // comparison below relies on.
    std::vector<BYTE> short_buffer(needed - 1, 0xAB);
    EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>(c.environment), 1,
                                            short_buffer.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, c.folder.size() + 1);
    EXPECT_EQ(short_buffer, std::vector<BYTE>(needed - 1, 0xAB));
  }
  // With this setting the machine's own environment becomes x86, so the same null argument now
  // leads to the other folder.
  Seed({"wow64=0"});
  char folder[64];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                         sizeof folder, &needed));
  EXPECT_EQ(std::string(folder), kX86Folder);
}

// Checks the two-call protocol of an A enumeration: one byte short nothing
// is written; at the exact size every string lies inside the buffer, which
// the records point into.
template <typename Record>
std::vector<Record> Enumerate(const std::function<BOOL(LPBYTE, DWORD, DWORD*, DWORD*)>& call,
                              const std::function<std::vector<const char*>(const Record&)>& strings,
                              std::vector<BYTE>* buffer_out) {
  // Needs at least one record to enumerate: `needed` must be above zero for the short buffer of
  // `needed - 1` bytes to make sense.
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(call(nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> short_buffer(needed - 1, 0xAB);
  EXPECT_FALSE(call(short_buffer.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(short_buffer, std::vector<BYTE>(needed - 1, 0xAB));
  // The caller owns the buffer because the returned records still point into it; it must live, and
  // stay unresized, as long as they are used.
  std::vector<BYTE>& buffer = *buffer_out;
  buffer.assign(needed, 0);
  EXPECT_TRUE(call(buffer.data(), needed, &needed, &returned));
  std::vector<Record> records(returned);
  // Copies only the fixed part of each record. The string pointers inside are taken over as they
  // are and still lead into the buffer.
  std::memcpy(records.data(), buffer.data(), returned * sizeof(Record));
  for (const Record& record : records) {
    // `strings` must name only fields that are never null, since each is passed to strlen. A field
    // that may be null, such as a driver's pMonitorName, is left out and checked by the caller.
    for (const char* text : strings(record)) {
      const BYTE* at = reinterpret_cast<const BYTE*>(text);
      // A string may not begin inside the array of records, and its NUL must lie before the
      // buffer's end; the strict `<` is what includes the NUL.
      EXPECT_TRUE(at >= buffer.data() + returned * sizeof(Record) &&
                  at + std::strlen(text) < buffer.data() + buffer.size());
    }
  }
  return records;
}

TEST_F(SpoolerAdmin, EnumerationsPackWithinTheBuffer) {
  InstallProduct();
  // The lower case spelling shows that the print processor's name is matched without regard to
  // case.
  HANDLE second = AddPrinter("Second", kPort, kDriver, "winprint");
  ASSERT_NE(second, nullptr);
  ClosePrinter(second);
  ASSERT_TRUE(SetDefaultPrinterA("Second"));

  std::vector<BYTE> printer_buffer, driver_buffer;
  const std::vector<PRINTER_INFO_2A> printers = Enumerate<PRINTER_INFO_2A>(
      [](LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
      },
      [](const PRINTER_INFO_2A& p) {
        return std::vector<const char*>{p.pPrinterName, p.pPortName, p.pDriverName,
                                        p.pPrintProcessor, p.pDatatype};
      },
      &printer_buffer);
  ASSERT_EQ(printers.size(), 2u);
  // Printers come back in the order they were added, so index 0 is the product's and index 1 is
  // `Second`, the default.
  EXPECT_STREQ(printers[0].pPrinterName, kPrinter);
  EXPECT_STREQ(printers[0].pPrintProcessor, "WinPrint");
  EXPECT_STREQ(printers[0].pDatatype, "RAW");
  EXPECT_EQ(printers[0].Attributes, PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_EQ(printers[1].Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);

  const std::vector<DRIVER_INFO_3A> drivers = Enumerate<DRIVER_INFO_3A>(
      [](LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrinterDriversA(nullptr, nullptr, 3, buffer, size, needed, returned);
      },
      [](const DRIVER_INFO_3A& d) {
        return std::vector<const char*>{d.pName,           d.pEnvironment,    d.pDriverPath,
                                        d.pDataFile,       d.pConfigFile,     d.pHelpFile,
                                        d.pDependentFiles, d.pDefaultDataType};
      },
      &driver_buffer);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_EQ(drivers[0].cVersion, 3u);
  EXPECT_STREQ(drivers[0].pEnvironment, kX64);
  // AddDriver was given bare file names; what comes back is the full path in the subfolder named
  // after the version, 3, where the files were copied.
  EXPECT_EQ(std::string(drivers[0].pDriverPath), std::string(kX64Folder) + "\\3\\drv.dll");
  EXPECT_EQ(drivers[0].pMonitorName, nullptr);
}

TEST_F(SpoolerAdmin, DriverFilesGoIntoTheVersionFolderAndReplaceByNameAndEnvironment) {
  // Takes away a version folder that may exist already, so that the next add has to create it.
  std::filesystem::remove_all(Host(std::string(kX86Folder) + "\\3"));
  PlaceDriverFiles(kX86Folder, " first");
  ASSERT_TRUE(AddDriver(kX86)) << GetLastError();
  EXPECT_EQ(ReadHostFile(Host(std::string(kX86Folder) + "\\3\\drv.dll")), "drv.dll first")
      << "the folder 3 is made when missing";
  PlaceDriverFiles(kX64Folder, " x64");
  ASSERT_TRUE(AddDriver(kX64));

  // The same name again in x86: replaced, not added; x64 keeps its own.
  PlaceDriverFiles(kX86Folder, " second");
  // The second add names another driver file but the same `ui.dll`, so it shows both a changed
  // entry and an older copy in the version folder being overwritten.
  WriteHostFile(Host(std::string(kX86Folder) + "\\other.dll"), "other");
  ASSERT_TRUE(AddDriver("WINDOWS NT X86", 3, "other.dll"));
  EXPECT_EQ(ReadHostFile(Host(std::string(kX86Folder) + "\\3\\ui.dll")), "ui.dll second");
  const kqtest::ProcessResult drivers = kqtest::RunKqMachine(root(), {"printer", "drivers"});
  // Two lines, not three: the replaced x86 driver keeps its place ahead of x64 and is listed with
  // the usual spelling of its environment, not the upper case one passed in.
  EXPECT_EQ(drivers.out, std::string(kDriver) + "\t" + kX86 + "\t3\t" + kX86Folder +
                             "\\3\\other.dll\n" + kDriver + "\t" + kX64 + "\t3\t" + kX64Folder +
                             "\\3\\drv.dll\n");
}

TEST_F(SpoolerAdmin, DriverInUseUntilItsPrinterGoesAndItsFilesStay) {
  InstallProduct();
  EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver)));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_DRIVER_IN_USE);
  HANDLE printer = OpenProductPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(DeletePrinter(printer));
  ClosePrinter(printer);
  // The environment is spelled out here and null above and below; both mean the same driver, so
  // the second deletion finds nothing.
  EXPECT_TRUE(DeletePrinterDriverA(nullptr, const_cast<LPSTR>(kX64), const_cast<LPSTR>(kDriver)));
  EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver)));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  // Deleting removes the driver's entry only; its copied file stays in the version folder with its
  // content intact.
  EXPECT_EQ(ReadHostFile(Host(std::string(kX64Folder) + "\\3\\drv.dll")), "drv.dll");
}

TEST_F(SpoolerAdmin, DeletingTheDefaultMovesIt) {
  InstallProduct();
  for (const char* name : {"Second", "Third"}) ClosePrinter(AddPrinter(name));
  ASSERT_TRUE(SetDefaultPrinterA("Third"));
  // The ASSERTs return from this lambda, not from the test, so a failed deletion shows up again in
  // the checks on the default that follow.
  const auto delete_printer = [this](const char* name) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(name), &printer, &defaults));
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
  };
  // The explicit return type matters: it copies the name into a string before the local array goes
  // away, where a deduced type would be a pointer into that array.
  const auto default_printer = []() -> std::string {
    char name[64];
    DWORD count = sizeof name;
    return GetDefaultPrinterA(name, &count) ? name : "(none)";
  };
  // Deleting a printer that is not the default leaves the default alone. Deleting the default
  // hands the role to a printer that remains, and after the last one there is none.
  delete_printer("Second");
  EXPECT_EQ(default_printer(), "Third");
  delete_printer("Third");
  EXPECT_EQ(default_printer(), kPrinter);
  delete_printer(kPrinter);
  EXPECT_EQ(default_printer(), "(none)");
  // This is still the error of the failed GetDefaultPrinterA call in the line above, so no other
  // spooler call may come between.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerAdmin, InjectedFailuresAreCountedMachineWide) {
  InstallProduct();
  // The first number is how many calls fail and the second the error they fail with: two deletions
  // fail with 5 and the third runs. With `always`, no XcvDataW call gets through; 1722 is
  // RPC_S_SERVER_UNAVAILABLE.
  Seed({"fail.DeletePrinter=2 5", "fail.XcvDataW=always 1722"});
  // Taken after the installation and before any injected failure, as the reference for the checks
  // that a failing call writes nothing.
  const std::string before = ReadHostFile(store_path());
  HANDLE printer = OpenProductPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  EXPECT_FALSE(DeletePrinter(printer));
  EXPECT_EQ(GetLastError(), 5u);

  const pid_t child = ::fork();
  // The child opens its own handle and reports through its exit code: the error when the deletion
  // fails, 100 if it wrongly succeeds. `_exit` ends it at once, so it does not run the parent's
  // remaining tests or exit handlers.
  if (child == 0) {
    HANDLE own = OpenProductPrinter(PRINTER_ALL_ACCESS);
    const BOOL deleted = DeletePrinter(own);
    ::_exit(deleted ? 100 : static_cast<int>(GetLastError()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 5) << "the second failure, in another process";
  EXPECT_EQ(ReadHostFile(store_path()), before) << "a failure changes nothing";
  // The count lives in a file under the root, which is how one failure here and one in the child
  // add up to 2.
  EXPECT_EQ(ReadHostFile(root() + "/fail-counts").find("DeletePrinter 2\n") != std::string::npos,
            true);

  // The monitor's call succeeds with the error as its status.
  EXPECT_EQ(AddPort(WideName(u"OTHER:")), RPC_S_SERVER_UNAVAILABLE);
  EXPECT_EQ(ReadHostFile(store_path()), before);

  // The handle opened before the failures is still good: a refused deletion does not use it up.
  EXPECT_TRUE(DeletePrinter(printer)) << "the third call runs";
  ClosePrinter(printer);
}

TEST_F(SpoolerAdmin, OldStoresReadAsTheyMeantAndAreRewrittenWhole) {
  // These lines carry names only, without environment, version, files, print processor, data type
  // or attributes, so the reader has to supply defaults for all of them.
  WriteHostFile(store_path(),
                "port \"LPT1:\"\ndriver \"Laser Driver\"\n"
                "printer \"Office\" driver \"Laser Driver\" port \"LPT1:\"\ndefault \"Office\"\n");
  std::vector<BYTE> printer_buffer, driver_buffer;
  const std::vector<PRINTER_INFO_2A> printers = Enumerate<PRINTER_INFO_2A>(
      [](LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
      },
      [](const PRINTER_INFO_2A& p) { return std::vector<const char*>{p.pPrintProcessor}; },
      &printer_buffer);
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_STREQ(printers[0].pPrintProcessor, "WinPrint");
  EXPECT_STREQ(printers[0].pDatatype, "RAW");
  EXPECT_EQ(printers[0].Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);
  const std::vector<DRIVER_INFO_3A> drivers = Enumerate<DRIVER_INFO_3A>(
      [](LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrinterDriversA(nullptr, nullptr, 3, buffer, size, needed, returned);
      },
      [](const DRIVER_INFO_3A& d) { return std::vector<const char*>{d.pName}; }, &driver_buffer);
  ASSERT_EQ(drivers.size(), 1u) << "of the machine's own environment";
  // No files were recorded, so the path stays empty and is not built from the driver folder and
  // version.
  EXPECT_STREQ(drivers[0].pDriverPath, "");

  // Adding a printer forces a write, and that write puts the older entries into the full form as
  // well, not just the new one.
  ClosePrinter(AddPrinter("Second", "LPT1:", "Laser Driver"));
  const std::string rewritten = ReadHostFile(store_path());
  EXPECT_NE(rewritten.find("driver \"Laser Driver\" environment \"Windows x64\" version 3 files "
                           "\"\" \"\" \"\" \"\" \"\" datatype \"\"\n"),
            std::string::npos)
      << rewritten;
  // 64 is PRINTER_ATTRIBUTE_LOCAL alone, although the enumeration above also reported the default
  // flag for this printer. That flag is worked out when reading, not stored with the printer.
  EXPECT_NE(rewritten.find("printer \"Office\" driver \"Laser Driver\" port \"LPT1:\" processor "
                           "\"WinPrint\" datatype \"RAW\" attributes 64\n"),
            std::string::npos);
  const kqtest::ProcessResult dump = kqtest::RunKqMachine(root(), {"dump", "--spooler"});
  EXPECT_EQ(dump.out, rewritten);
}

TEST_F(SpoolerAdmin, MutatedStoresAndCountsFailCleanly) {
  InstallProduct();
  const std::string store = ReadHostFile(store_path());
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(store, 21, 150)) {
    WriteHostFile(store_path(), mutant.bytes);
    // A fresh store for each mutant, so nothing parsed from an earlier one can influence the
    // verdict.
    kq::SpoolerStore parsed;
    std::string error;
    // Some mutants are still valid stores, on which the calls may well succeed; only those the
    // parser rejects have a fixed expected answer.
    if (parsed.Parse(mutant.bytes, &error)) continue;
    SCOPED_TRACE(mutant.description);
    EXPECT_FALSE(SetDefaultPrinterA(kPrinter));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // The monitor reports the damage in its status while XcvDataW itself returns TRUE, which
    // AddPort checks on the way.
    EXPECT_EQ(AddPort(WideName(u"OTHER:")), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(ReadHostFile(store_path()), mutant.bytes) << "never written over";
  }
  // The second half damages the failure counts instead, so the store must be good again or its
  // error would hide theirs.
  WriteHostFile(store_path(), store);

  Seed({"fail.SetDefaultPrinterA=3 5"});
  // One failing call is needed to bring the count file into being; its text is then the base for
  // the mutants.
  ASSERT_FALSE(SetDefaultPrinterA(kPrinter));
  const std::string counts = ReadHostFile(root() + "/fail-counts");
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(counts, 22, 150)) {
    // Written anew each time, since a call that can read the file may advance the count in it.
    WriteHostFile(root() + "/fail-counts", mutant.bytes);
    const BOOL done = SetDefaultPrinterA(kPrinter);
    // Read before any file access can change it, and meaningful only when the call failed.
    const DWORD error = GetLastError();
    // Unreadable counts refuse the call and are left as they were. Readable ones lead to the
    // injected error 5 while failures remain, or to success once the count has used them up.
    if (!done && error == RPC_S_SERVER_UNAVAILABLE) {
      EXPECT_EQ(ReadHostFile(root() + "/fail-counts"), mutant.bytes) << mutant.description;
    } else {
      EXPECT_TRUE(done || error == 5) << mutant.description << ": " << error;
    }
  }
}

}  // namespace
