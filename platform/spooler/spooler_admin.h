// The spooler's administration calls, as installation programs make them:
// the A forms of printer enumeration and the default printer, printer
// drivers by environment (driver_environment.h), the local port monitor's
// "AddPort", and adding and deleting printers. Only the local machine is
// served: a server name other than null or empty is ERROR_INVALID_NAME.
//
// Changing calls need an administrator (the `administrator` setting);
// others get ERROR_ACCESS_DENIED. Each change is one locked rewrite of the
// spooler store. Every call can be made to fail by the settings
// (spooler_faults.h) before it changes anything. Other levels than those
// named give ERROR_INVALID_LEVEL.
#pragma once

#include "platform/spooler/spooler.h"

struct DEVMODEA;
using LPDEVMODEA = DEVMODEA*;

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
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
using PPRINTER_INFO_2A = PRINTER_INFO_2A*;
using LPPRINTER_INFO_2A = PRINTER_INFO_2A*;

struct DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;  // names separated by NUL, ending in two
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
};
using PDRIVER_INFO_3A = DRIVER_INFO_3A*;
using LPDRIVER_INFO_3A = DRIVER_INFO_3A*;

struct PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSA = PRINTER_DEFAULTSA*;

constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = 0x000F000C;

// A printer list as EnumPrintersW gives it, with ANSI strings.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size,
                   LPDWORD needed, LPDWORD returned);

// A printer name, or ",XcvMonitor Local Port" (a blank after the comma
// allowed) for the local port monitor, which only a caller asking for
// SERVER_ACCESS_ADMINISTER may open. An unknown printer gives
// ERROR_INVALID_PRINTER_NAME; a non-administrator asking for the monitor
// or for PRINTER_ALL_ACCESS gets ERROR_ACCESS_DENIED.
BOOL OpenPrinterA(LPSTR printer_name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);

// The monitor's commands: only "AddPort", whose input is the port's name as
// a wide string with its terminator, `input_size` its size in bytes. TRUE on
// a monitor handle (else FALSE and ERROR_INVALID_HANDLE), with the
// monitor's answer in `*status`: ERROR_SUCCESS for a new port,
// ERROR_ALREADY_EXISTS for a known one, ERROR_INVALID_PARAMETER for an empty
// name, a size that is not the name's, or another command.
BOOL XcvDataW(HANDLE monitor, LPCWSTR data_name, const BYTE* input, DWORD input_size, BYTE* output,
              DWORD output_size, LPDWORD output_needed, LPDWORD status);

// Adds a printer (level 2) of a known port, a driver of the machine's own
// environment and the print processor "WinPrint" (any case), with the data
// type "RAW" when none is given; a handle to it with PRINTER_ALL_ACCESS, or
// null: ERROR_PRINTER_ALREADY_EXISTS, ERROR_INVALID_PRINTER_NAME,
// ERROR_UNKNOWN_PORT, ERROR_UNKNOWN_PRINTER_DRIVER,
// ERROR_UNKNOWN_PRINTPROCESSOR, ERROR_ACCESS_DENIED.
HANDLE AddPrinterA(LPSTR name, DWORD level, LPBYTE info);

// Deletes the printer of a handle opened with PRINTER_ALL_ACCESS (else
// ERROR_ACCESS_DENIED). Deleting the default printer makes the first
// remaining printer the default, or leaves none.
BOOL DeletePrinter(HANDLE printer);

// The environment's driver directory (level 1); a null environment is the
// machine's own, an unknown one ERROR_INVALID_ENVIRONMENT. `*needed` is the
// size in bytes with the NUL; a smaller buffer gives
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetPrinterDriverDirectoryA(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer,
                                DWORD buffer_size, LPDWORD needed);

// The drivers of an environment at level 3, packed as EnumPrintersW packs.
BOOL EnumPrinterDriversA(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer,
                         DWORD buffer_size, LPDWORD needed, LPDWORD returned);

// Adds a version 3 driver (level 3; another version: ERROR_INVALID_PARAMETER).
// Each file given by its bare name is found in the environment's driver
// directory (ERROR_FILE_NOT_FOUND when missing), a file given by a path at
// that path; all are copied into the directory's folder "3", made when
// missing. The record then replaces any of the same name and environment.
BOOL AddPrinterDriverA(LPSTR name, DWORD level, LPBYTE info);

// Removes the driver's record: ERROR_UNKNOWN_PRINTER_DRIVER when there is
// none in that environment, ERROR_PRINTER_DRIVER_IN_USE while a printer
// uses it. Its files stay, as on Windows.
BOOL DeletePrinterDriverA(LPSTR name, LPSTR environment, LPSTR driver_name);

// The A forms of GetDefaultPrinterW and SetDefaultPrinterW; `*count`
// counts ANSI bytes.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD count);
BOOL SetDefaultPrinterA(LPCSTR printer_name);
