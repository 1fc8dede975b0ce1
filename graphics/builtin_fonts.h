// The font programs the engine ships inside itself: a CFF Symbol face
// ("Kovra Symbol"), a CFF Dingbats face ("Kovra Dingbats"), and the
// multiple-master Type 1 sans ("Kovra Sans") and serif ("Kovra Serif")
// with a weight axis (0) and a width axis (1). graphics/fonts/ holds them
// and the generator that makes them.
#pragma once

#include <cstdint>

struct BuiltinFontProgram {
  const uint8_t* data;  // null when the slot carries no program
  uint32_t size;
};

// Indices of the standard fonts, in the order of their names.
constexpr int kStandardFontCount = 14;
constexpr int kSymbolFontIndex = 12;
constexpr int kDingbatsFontIndex = 13;

// By standard index; only Symbol and ZapfDingbats carry a program.
extern const BuiltinFontProgram kBuiltinStandardFonts[kStandardFontCount];
extern const BuiltinFontProgram kBuiltinSansMultipleMaster;
extern const BuiltinFontProgram kBuiltinSerifMultipleMaster;
