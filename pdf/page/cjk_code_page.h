// Codes of a CJK code page (936, 950, 932, 949) and Unicode, both ways,
// for composite fonts whose CMap speaks the charset's own encoding. A byte
// sequence that is not valid, or a character the code page lacks, gives 0
// rather than a replacement character.
#pragma once

#include <cstdint>

// The one character that the code's bytes (two, high first, above 255)
// stand for; 0 otherwise.
uint16_t UnicodeFromCodePageCode(uint32_t code_page, uint32_t code);
// The code of one or two bytes that the character is written as; 0 otherwise.
uint32_t CodePageCodeFromUnicode(uint32_t code_page, uint16_t unicode);
