// The style the font table keeps of an installed TrueType or OpenType face,
// read from the two tables that hold it (OS/2, post) instead of opening the
// whole font with FreeType.
#pragma once

#include "platform/gdi/font_table.h"

namespace kq {

// Fills `style` from the face's tables (the face's file, index and readable
// flag are set) as FreeType's reading of the face gives it. False, with
// `style` in any state, when the face is no sfnt, lacks a table, or a table
// is cut short: FreeType must read that face.
bool ReadSfntStyle(const SystemFace& face, FaceStyle* style);

}  // namespace kq
