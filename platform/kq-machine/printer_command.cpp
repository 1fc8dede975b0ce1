// kq-machine printer: adds, deletes and lists the spooler's printers, lists its ports
// and drivers, and shows or changes the default printer, as the machine's
// administrator.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"
#include "platform/machine/setting_values.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/wide_text.h"

namespace kq_machine {
namespace {

using kq::QuoteForMessage;
using kq::SpoolerStore;
using kq::WideFromUtf8;

// The port of a printer added without --port.
constexpr char kDefaultPort[] = "LPT1:";

// Why the spooler refused, for a message; `name` is the printer concerned.
std::string Reason(DWORD status, const std::string& name, const std::string& store_error) {
  // The status alone picks the text, except when the spooler is unavailable: then the explanation
  // is the one that the store call wrote into its error string.
  switch (status) {
    case ERROR_INVALID_PRINTER_NAME:
      return "no printer " + QuoteForMessage(name);
    case ERROR_PRINTER_ALREADY_EXISTS:
      return "a printer " + QuoteForMessage(name) + " exists already";
    case ERROR_INVALID_NAME:
      return "a driver or port name must have 1 to 260 characters";
    case RPC_S_SERVER_UNAVAILABLE:
      return store_error;
    default:
      return "the spooler refused with error " + std::to_string(status);
  }
}

int RunAdd(const std::vector<std::string>& operands) {
  // An optional keeps "not given" apart from "given as empty". A missing --driver is a usage
  // error, while --driver "" goes on to be judged by the store.
  std::optional<std::string> driver;
  std::string port = kDefaultPort;
  // Operand 0 is "add" and operand 1 the name, so options start at 2 and are taken in pairs: in
  // "add P --driver D --port LPT2:" i is 2 and then 4. A repeated option replaces the earlier
  // value.
  for (size_t i = 2; i < operands.size(); i += 2) {
    // An option in last place has no partner, and operands[i + 1] would lie beyond the end.
    if (i + 1 == operands.size()) return UsageError(operands[i] + " needs a value");
    if (operands[i] == "--driver") {
      driver = operands[i + 1];
    } else if (operands[i] == "--port") {
      port = operands[i + 1];
    } else {
      return UsageError("unknown option " + QuoteForMessage(operands[i]));
    }
  }
  // The size is tested before operands[1] is read below; with "add" alone the loop above has not
  // run at all.
  if (operands.size() < 2 || !driver) return UsageError("'printer add' takes NAME --driver D");
  const std::optional<std::u16string> wide_name = WideFromUtf8(operands[1]);
  const std::optional<std::u16string> wide_driver = WideFromUtf8(*driver);
  const std::optional<std::u16string> wide_port = WideFromUtf8(port);
  if (!wide_name || !wide_driver || !wide_port) return Refuse("names must be UTF-8");
  // The name is checked before the store is opened, so a bad one cannot leave a new port or driver
  // behind.
  if (!kq::IsValidPrinterName(*wide_name)) {
    return Refuse("bad printer name " + QuoteForMessage(operands[1]) +
                  ": 1 to 220 characters, no \\ and no comma");
  }

  std::string error;
  const DWORD status = kq::ChangeSpooler(
      [&](SpoolerStore& store) -> DWORD {
        // The driver and the port are installed with their first printer.
        if (!store.HasPort(*wide_port)) {
          // Each step that fails returns its status at once. The printer is therefore not added
          // unless its port and driver are there, whether they were found or have just been added.
          if (const DWORD added = store.AddPort(*wide_port)) return added;
        }
        if (!store.HasDriver(*wide_driver)) {
          if (const DWORD added = store.AddDriver(*wide_driver)) return added;
        }
        return store.AddPrinter({*wide_name, *wide_driver, *wide_port});
      },
      &error);
  // ChangeSpooler hands back one status for the lambda's refusals and for trouble with the store
  // itself, and Reason tells them apart.
  return status == ERROR_SUCCESS ? kSuccess : Refuse(Reason(status, operands[1], error));
}

// The printer goes; its driver and port stay, as when a program deletes it.
int RunDelete(const std::vector<std::string>& operands) {
  // The count includes the word "delete", so two operands mean exactly one name.
  if (operands.size() != 2) return UsageError("'printer delete' takes a NAME");
  const std::optional<std::u16string> name = WideFromUtf8(operands[1]);
  if (!name) return Refuse("names must be UTF-8");
  std::string error;
  const DWORD status = kq::ChangeSpooler(
      [&](SpoolerStore& store) { return store.RemovePrinter(*name); }, &error);
  return status == ERROR_SUCCESS ? kSuccess : Refuse(Reason(status, operands[1], error));
}

// A listing of the store that takes no arguments.
int ListStore(const std::vector<std::string>& operands,
              const std::function<void(const SpoolerStore&)>& list) {
  // operands[0] is the action itself, so a size of 1 means no arguments. RunPrinter gets here only
  // after matching that word, so it can be read even in the message.
  if (operands.size() != 1) return UsageError("'printer " + operands[0] + "' takes no arguments");
  SpoolerStore store;
  std::string error;
  if (kq::ReadSpooler(&store, &error) != ERROR_SUCCESS) return Refuse(error);
  // The callback runs only once the store has been read in full, so a failure prints a message and
  // no partial list.
  list(store);
  return kSuccess;
}

int RunList(const std::vector<std::string>& operands) {
  return ListStore(operands, [](const SpoolerStore& store) {
    for (const kq::PrinterRecord& printer : store.printers()) {
      // Each converted string is a temporary that lives until the whole printf call ends, so the
      // c_str() pointers stay valid while it prints.
      std::printf("%s\t%s\t%s\n", kq::Utf8FromWide(printer.name).c_str(),
                  kq::Utf8FromWide(printer.driver).c_str(),
                  kq::Utf8FromWide(printer.port).c_str());
    }
  });
}

int RunPorts(const std::vector<std::string>& operands) {
  return ListStore(operands, [](const SpoolerStore& store) {
    for (const std::u16string& port : store.ports()) {
      std::printf("%s\n", kq::Utf8FromWide(port).c_str());
    }
  });
}

int RunDrivers(const std::vector<std::string>& operands) {
  return ListStore(operands, [](const SpoolerStore& store) {
    for (const kq::DriverRecord* driver : store.drivers()) {
      std::printf("%s\t%s\t%u\t%s\n", kq::Utf8FromWide(driver->name).c_str(),
                  kq::Utf8FromWide(driver->environment).c_str(), driver->version,
                  kq::Utf8FromWide(driver->driver_path).c_str());
    }
  });
}

int RunDefault(const std::vector<std::string>& operands) {
  // With the word "default" counted, one operand asks for the default printer and two change it.
  if (operands.size() > 2) return UsageError("'printer default' takes at most a NAME");
  std::string error;
  if (operands.size() == 1) {
    SpoolerStore store;
    // Showing the default needs no change, so it goes through ReadSpooler and not through
    // ChangeSpooler as setting it does.
    if (kq::ReadSpooler(&store, &error) != ERROR_SUCCESS) return Refuse(error);
    // A store may have no default printer, so this is tested before the value is dereferenced.
    if (!store.default_printer()) return Refuse("there is no default printer");
    std::printf("%s\n", kq::Utf8FromWide(*store.default_printer()).c_str());
    return kSuccess;
  }
  const std::optional<std::u16string> name = WideFromUtf8(operands[1]);
  if (!name) return Refuse("names must be UTF-8");
  const DWORD status = kq::ChangeSpooler(
      [&](SpoolerStore& store) { return store.SetDefaultPrinter(*name); }, &error);
  return status == ERROR_SUCCESS ? kSuccess : Refuse(Reason(status, operands[1], error));
}

}  // namespace

int RunPrinter(const std::vector<std::string>& operands) {
  // With no operands the action is empty and matches none of the names, so the usage error follows
  // and operands[0] is not read. The full list is passed on, action included, which is why the
  // functions above count from it.
  const std::string action = operands.empty() ? "" : operands[0];
  if (action == "add") return RunAdd(operands);
  if (action == "delete") return RunDelete(operands);
  if (action == "list") return RunList(operands);
  if (action == "ports") return RunPorts(operands);
  if (action == "drivers") return RunDrivers(operands);
  if (action == "default") return RunDefault(operands);
  return UsageError("'printer' takes add, delete, list, ports, drivers or default");
}

}  // namespace kq_machine
