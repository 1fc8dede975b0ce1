// The files setup takes from the media folder that the product cannot do
// without, and the check that they can be read before a reinstall begins.
#pragma once

#include "install/common/install_context.h"

namespace kq_setup {

constexpr char kUninstallSource[] = "uninstall.exe";
constexpr char kConverterSource[] = "Mervane.exe";
constexpr char kDriverDataSource[] = "vpr_pnt.txt";

// The driver's DLLs: their 64-bit builds under WOW64.
inline const char* DriverSource(bool wow64) { return wow64 ? "vpr_drv64.dll" : "vpr_drv.dll"; }
inline const char* ConfigSource(bool wow64) { return wow64 ? "vpr_ui64.dll" : "vpr_ui.dll"; }

// Whether the driver's files and the programs are in the source folder and
// can be read; false for the first that is not, with the error text
// formatted under the tag of the copy that would fail.
bool CheckMediaFiles(const kq_install::InstallContext& context);

}  // namespace kq_setup
