// GetFontData's reading of an installed face's file: the face's tables, its
// whole data from its table directory on, or its whole collection.
#pragma once

#include "platform/core/windows_types.h"
#include "platform/gdi/font_table.h"

namespace kq {

// As GetFontData for the face (font_data.h); reads the file each time, so a
// file changed or removed since the table was built gives GDI_ERROR.
DWORD ReadFontFileData(const SystemFace& face, DWORD table, DWORD offset, void* buffer,
                       DWORD size);

}  // namespace kq
