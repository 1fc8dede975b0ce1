// The 14 standard fonts: their names, the TrueType faces that stand for the
// first 12 on a system, and the aliases documents use for them.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "graphics/builtin_fonts.h"

// Fonts with a TrueType stand-in: every standard font but Symbol and ZapfDingbats.
constexpr int kSubstitutedStandardFontCount = 12;

struct StandardFontSubstitute {
  const char* standard_name;
  const char* truetype_face;
  bool bold;
  bool italic;
};

struct StandardFontAlias {
  const char* alias;
  int32_t standard_index;
};

// By standard index.
extern const char* const kStandardFontNames[kStandardFontCount];
extern const StandardFontSubstitute kStandardFontSubstitutes[kSubstitutedStandardFontCount];

// Sorted by ASCII case-insensitive comparison of the alias, for a binary search.
constexpr int kStandardFontAliasCount = 88;
extern const StandardFontAlias kStandardFontAliases[kStandardFontAliasCount];

// Finds `name` among the aliases regardless of ASCII case; renames it to
// the standard name and returns its index, or -1 leaving it as it is.
int32_t StandardFontIndexOf(ByteString* name);

// The Windows charset of a code page: 932 128, 936 134, 949 129, 950 136,
// anything else 1 (DEFAULT_CHARSET).
int32_t CodePageToCharset(int32_t code_page);
