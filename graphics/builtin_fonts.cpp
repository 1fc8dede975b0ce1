/*
 * Binds the font bytes linked into the program to the records through which they are looked up,
 * storing pointers and sizes without copying.
 */
#include "graphics/builtin_fonts.h"

// The programs' bytes, generated from graphics/fonts/ by the build.
extern const uint8_t kSymbolCff[];
extern const uint32_t kSymbolCffSize;
extern const uint8_t kDingbatsCff[];
extern const uint32_t kDingbatsCffSize;
extern const uint8_t kSansPfb[];
extern const uint32_t kSansPfbSize;
extern const uint8_t kSerifPfb[];
extern const uint32_t kSerifPfbSize;

// Three families of four fill slots 0 to 11, which puts the last two at kSymbolFontIndex and
// kDingbatsFontIndex.
const BuiltinFontProgram kBuiltinStandardFonts[kStandardFontCount] = {
    {}, {}, {}, {},  // Courier
    {}, {}, {}, {},  // Helvetica
    {}, {}, {}, {},  // Times
    {kSymbolCff, kSymbolCffSize},
    {kDingbatsCff, kDingbatsCffSize},
};

const BuiltinFontProgram kBuiltinSansMultipleMaster = {kSansPfb, kSansPfbSize};
const BuiltinFontProgram kBuiltinSerifMultipleMaster = {kSerifPfb, kSerifPfbSize};
