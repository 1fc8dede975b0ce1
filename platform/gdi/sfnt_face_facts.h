// What the font table keeps of an installed TrueType or OpenType face, read
// from the few tables that hold it (OS/2, name, post, the collection
// header) instead of opening the whole font with FreeType.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/font_table.h"

namespace kq {

// Fills the weight, style, pitch, charsets and collection flag of `face`
// (whose file, face index and readable flag are set) as FreeType's reading
// of the face gives them, and `family` with its Windows family name in
// `language`, else in English. False, with `face` in any state, when the
// face is no sfnt, lacks a table or a Windows family name, or a table is
// cut short: FreeType must read that face.
bool DescribeFromSfntTables(uint16_t language, SystemFace* face, std::u16string* family);

}  // namespace kq
