/*
 * Maps the many spellings of the standard PDF fonts to one index and one canonical name, and code
 * pages to Windows character sets. The index ties the tables together: an alias row stores the
 * position of its font in the name list. StandardFontIndexOf finds the row by binary search and
 * rewrites the caller's name from that list, so the order of both tables matters.
 */
#include "graphics/standard_fonts.h"

#include <strings.h>

#include <cstdlib>

// The order is fixed by the alias table, which refers to these names by position: 0 to 3 are
// Courier, 4 to 7 Helvetica, 8 to 11 Times, 12 Symbol and 13 ZapfDingbats. Within a family the
// styles run regular, bold, bold italic, italic.
const char* const kStandardFontNames[kStandardFontCount] = {
    "Courier",   "Courier-Bold",          "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica", "Helvetica-Bold",        "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",          "Times-BoldItalic",      "Times-Italic",
    "Symbol",    "ZapfDingbats"};

// The two flags are bold and italic. Rows follow the first twelve names above; Symbol and
// ZapfDingbats have no substitute here.
const StandardFontSubstitute kStandardFontSubstitutes[kSubstitutedStandardFontCount] = {
    {"Courier", "Courier New", false, false},
    {"Courier-Bold", "Courier New", true, false},
    {"Courier-BoldOblique", "Courier New", true, true},
    {"Courier-Oblique", "Courier New", false, true},
    {"Helvetica", "Arial", false, false},
    {"Helvetica-Bold", "Arial", true, false},
    {"Helvetica-BoldOblique", "Arial", true, true},
    {"Helvetica-Oblique", "Arial", false, true},
    {"Times-Roman", "Times New Roman", false, false},
    {"Times-Bold", "Times New Roman", true, false},
    {"Times-BoldItalic", "Times New Roman", true, true},
    {"Times-Italic", "Times New Roman", false, true},
};

// Must stay sorted as CompareAlias orders it, or the binary search misses rows. Case is ignored, a
// name precedes its longer forms, and a comma sorts before a hyphen and a hyphen before letters:
// "Arial", "Arial,Bold", "Arial-Bold", "ArialBold". A new row also has to be counted in
// kStandardFontAliasCount.
const StandardFontAlias kStandardFontAliases[kStandardFontAliasCount] = {
    {"Arial", 4},
    {"Arial,Bold", 5},
    {"Arial,BoldItalic", 6},
    {"Arial,Italic", 7},
    {"Arial-Bold", 5},
    {"Arial-BoldItalic", 6},
    {"Arial-BoldItalicMT", 6},
    {"Arial-BoldMT", 5},
    {"Arial-Italic", 7},
    {"Arial-ItalicMT", 7},
    {"ArialBold", 5},
    {"ArialBoldItalic", 6},
    {"ArialItalic", 7},
    {"ArialMT", 4},
    {"ArialMT,Bold", 5},
    {"ArialMT,BoldItalic", 6},
    {"ArialMT,Italic", 7},
    {"Courier", 0},
    {"Courier,Bold", 1},
    {"Courier,BoldItalic", 2},
    {"Courier,Italic", 3},
    {"Courier-Bold", 1},
    {"Courier-BoldOblique", 2},
    {"Courier-Oblique", 3},
    {"CourierBold", 1},
    {"CourierBoldItalic", 2},
    {"CourierItalic", 3},
    {"CourierNew", 0},
    {"CourierNew,Bold", 1},
    {"CourierNew,BoldItalic", 2},
    {"CourierNew,Italic", 3},
    {"CourierNew-Bold", 1},
    {"CourierNew-BoldItalic", 2},
    {"CourierNew-Italic", 3},
    {"CourierNewBold", 1},
    {"CourierNewBoldItalic", 2},
    {"CourierNewItalic", 3},
    {"CourierNewPS-BoldItalicMT", 2},
    {"CourierNewPS-BoldMT", 1},
    {"CourierNewPS-ItalicMT", 3},
    {"CourierNewPSMT", 0},
    {"CourierStd", 0},
    {"CourierStd-Bold", 1},
    {"CourierStd-BoldOblique", 2},
    {"CourierStd-Oblique", 3},
    {"Helvetica", 4},
    {"Helvetica,Bold", 5},
    {"Helvetica,BoldItalic", 6},
    {"Helvetica,Italic", 7},
    {"Helvetica-Bold", 5},
    {"Helvetica-BoldItalic", 6},
    {"Helvetica-BoldOblique", 6},
    {"Helvetica-Italic", 7},
    {"Helvetica-Oblique", 7},
    {"HelveticaBold", 5},
    {"HelveticaBoldItalic", 6},
    {"HelveticaItalic", 7},
    {"Symbol", 12},
    {"SymbolMT", 12},
    {"Times-Bold", 9},
    {"Times-BoldItalic", 10},
    {"Times-Italic", 11},
    {"Times-Roman", 8},
    {"TimesBold", 9},
    {"TimesBoldItalic", 10},
    {"TimesItalic", 11},
    {"TimesNewRoman", 8},
    {"TimesNewRoman,Bold", 9},
    {"TimesNewRoman,BoldItalic", 10},
    {"TimesNewRoman,Italic", 11},
    {"TimesNewRoman-Bold", 9},
    {"TimesNewRoman-BoldItalic", 10},
    {"TimesNewRoman-Italic", 11},
    {"TimesNewRomanBold", 9},
    {"TimesNewRomanBoldItalic", 10},
    {"TimesNewRomanItalic", 11},
    {"TimesNewRomanPS", 8},
    {"TimesNewRomanPS-Bold", 9},
    {"TimesNewRomanPS-BoldItalic", 10},
    {"TimesNewRomanPS-BoldItalicMT", 10},
    {"TimesNewRomanPS-BoldMT", 9},
    {"TimesNewRomanPS-Italic", 11},
    {"TimesNewRomanPS-ItalicMT", 11},
    {"TimesNewRomanPSMT", 8},
    {"TimesNewRomanPSMT,Bold", 9},
    {"TimesNewRomanPSMT,BoldItalic", 10},
    {"TimesNewRomanPSMT,Italic", 11},
    {"ZapfDingbats", 13},
};

namespace {

// bsearch passes the key first and the table row second, so the two arguments have different types
// and cannot be swapped.
int CompareAlias(const void* key, const void* row) {
  return strcasecmp(static_cast<const char*>(key), static_cast<const StandardFontAlias*>(row)->alias);
}

}  // namespace

// Matches whole names without regard to case: "arialmt,bold" finds index 5 and becomes
// "Helvetica-Bold". Spellings with spaces, such as "Times New Roman", have no row. `name` must not
// be null, as it is read at once.
int32_t StandardFontIndexOf(ByteString* name) {
  const ByteString key(*name);  // NUL-terminated for the comparison
  const auto* row = static_cast<const StandardFontAlias*>(
      std::bsearch(key.GetCStr(), kStandardFontAliases, kStandardFontAliasCount,
                   sizeof(StandardFontAlias), CompareAlias));
  // An unknown name is left as the caller passed it.
  if (!row) return -1;
  *name = kStandardFontNames[row->standard_index];
  return row->standard_index;
}

// The East Asian code pages have character sets of their own: 932 is Japanese, 936 simplified
// Chinese, 949 Korean and 950 traditional Chinese. Any other page, 1252 for example, gives 1, the
// Windows default character set.
int32_t CodePageToCharset(int32_t code_page) {
  switch (code_page) {
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    default: return 1;
  }
}
