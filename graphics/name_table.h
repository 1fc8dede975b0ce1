// What the font mapper reads of a font's "name" table.
#pragma once

#include <cstdint>

#include "base/byte_string.h"

// The first PostScript name (name 6) for Macintosh Roman (platform 1,
// encoding 0); empty when there is none or the table is cut short.
ByteString MacintoshPostScriptName(const uint8_t* table, uint32_t size);
