// GetFontData's reading of an installed face's file: the face's tables, its
// whole data from its table directory on, or its whole collection.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/windows_types.h"
#include "platform/gdi/font_table.h"

namespace kq {

// As GetFontData for the face (font_data.h); reads the file each time, so a
// file changed or removed since the table was built gives GDI_ERROR.
DWORD ReadFontFileData(const SystemFace& face, DWORD table, DWORD offset, void* buffer,
                       DWORD size);

// The first `bytes` of a table (tag as for GetFontData; 0 for the face's
// data from its table directory on).
struct TablePrefix {
  DWORD table;
  size_t bytes;
};

// Reads the prefix of each table into `tables[i]` through one opening of
// the file; a table the face lacks is left empty. False when the file
// cannot be read.
bool ReadFontFileTables(const SystemFace& face, const TablePrefix* prefixes, size_t count,
                        std::string* tables);

}  // namespace kq
