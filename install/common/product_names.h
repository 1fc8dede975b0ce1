// The fixed names that setup and uninstall share: the product's printer,
// driver, port and files, its registry keys and the Start-menu link.
#pragma once

namespace kq_install {

constexpr char kPrinterName[] = "Kovra Quillet Printer";
constexpr char kDriverName[] = "Kovra Quillet Printer Driver";
constexpr char kX86Environment[] = "Windows NT x86";
constexpr char16_t kPortName[] = u"KOVRA_QUILLET:";
constexpr char kPortNameA[] = "KOVRA_QUILLET:";
constexpr char kPortMonitor[] = ", XcvMonitor Local Port";

// The driver's files as installed in the driver directory.
constexpr char kDriverFile[] = "tbvpr_drv.dll";
constexpr char kConfigFile[] = "tbvpr_ui.dll";
constexpr char kDataFile[] = "tbvpr_pnt.txt";

constexpr char kProductKey[] = "Software\\Kovra Software\\Quillet";
// The install folder followed by "\\".
constexpr char kSetupPathValue[] = "SetupPath";
// The outermost folder that setup made for the install folder, written only
// when it made one.
constexpr char kCreatedFolderValue[] = "CreatedFolder";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovra Quillet";
constexpr char kStartMenuFolder[] = "Kovra Quillet";
constexpr char kUninstallLink[] = "Kovra Quillet\\Uninstall.lnk";

constexpr char kMessageCaption[] = "Kovra Quillet";

}  // namespace kq_install
