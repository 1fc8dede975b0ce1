// The exports of "GDIPLUS.DLL", in the order the graphics engine binds them.
#pragma once

#include <cstddef>

#include "platform/modules/module_export.h"

namespace kq {

inline constexpr size_t kGdiplusExportCount = 78;
extern const ModuleExport kGdiplusExports[kGdiplusExportCount];

}  // namespace kq
