// The Word add-in's self-registration exports.
#pragma once

namespace kq_install {

// Loads the add-in and calls DllRegisterServer (`register_flag` set) or
// DllUnregisterServer inside OleInitialize: 1 when the export ran and
// answered success.
int CallAddinExport(const char* dll_path, int register_flag);

}  // namespace kq_install
