// The print spooler: one store in the machine root ("spooler") of ports,
// printer drivers, local printers and the current user's default printer,
// shared by every process (spooler_store.h); spooler_admin.h has the calls
// that administer it. Printer, driver and port
// names compare without regard to case, as on Windows, and keep the case
// they were installed with.
//
// A spooler store that cannot be read back fails every call with
// RPC_S_SERVER_UNAVAILABLE, as when the spooler service is not running.
#pragma once

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

// Never filled in by this platform; pDevMode is always null.
struct DEVMODEW;
using LPDEVMODEW = DEVMODEW*;

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;

constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;

// Lists the local printers (PRINTER_ENUM_LOCAL, `name` null, level 2 only)
// in the order they were added, with their port, driver, print processor,
// data type and attributes. The records come first in `buffer`, the
// strings they point to after them. A buffer shorter than the whole list
// gives FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed in `*needed`,
// so a first call with no buffer learns the size.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size,
                   LPDWORD needed, LPDWORD returned);

// Opens a local printer by name, or the local port monitor, as OpenPrinterA
// does (spooler_admin.h); ERROR_INVALID_PRINTER_NAME when there is none.
// The handle is closed with ClosePrinter.
BOOL OpenPrinterW(LPWSTR printer_name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
BOOL ClosePrinter(HANDLE printer);

// The default printer's name. `*count` is the buffer's size in characters;
// it becomes the name's length with its terminator, on success and with
// ERROR_INSUFFICIENT_BUFFER alike. No default: ERROR_FILE_NOT_FOUND.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD count);

// Makes a local printer the default; an unknown name is refused with
// ERROR_INVALID_PRINTER_NAME. A null or empty name keeps the default there
// is, and with none makes the first listed printer the default.
BOOL SetDefaultPrinterW(LPCWSTR printer_name);
