// Attribute patterns: one element per field, "I", "B", "F", a translation
// group "(NAME=value,...)" whose value must be one of the listed ones, or a
// flag group "[NAME=value|...]" whose value must be an OR of listed ones.
#pragma once

#include <cstdint>

class message_sink;

constexpr int kMaxPatternFields = 8;

// Finds the start of every field element of `pattern`. False when an element
// is unknown or a group is not closed, or there are too many fields.
bool find_pattern_fields(const char* pattern, uint16_t (&starts)[kMaxPatternFields],
                         int* field_count);

// `value` checked against the group element at `element` ("(" or "["); the
// core error, naming `attribute`, when it matches no listed value or is no
// OR of listed flags.
void check_group_value(const char* element, int32_t value, const char* attribute);

// Writes the names that stand for `value` in the group element at `element`:
// the matching name of a translation group (the last name when none
// matches), or the flag names that make up the value ("0" for none).
void put_group_text(message_sink& sink, const char* element, int32_t value);
