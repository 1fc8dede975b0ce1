// Attribute patterns: one element per field, "I", "B", "F", a translation
// group "(NAME=value,...)" whose value must be one of the listed ones, or a
// flag group "[NAME=value|...]" whose value must be an OR of listed ones.
#pragma once

#include <cstdint>

class message_sink;

// The number of fields of `pattern`, or -1 when an element is unknown or a
// group is not closed.
int count_pattern_fields(const char* pattern);

// The element of field `field` of a well-formed pattern, or null past its
// last field.
const char* pattern_field(const char* pattern, int field);

// `value` checked against the group element at `element` ("(" or "["); the
// core error, naming `attribute`, when it matches no listed value or is no
// OR of listed flags.
void check_group_value(const char* element, int32_t value, const char* attribute);

// Writes the names that stand for `value` in the group element at `element`:
// the matching name of a translation group (the last name when none
// matches), or the flag names that make up the value ("0" for none).
void put_group_text(message_sink& sink, const char* element, int32_t value);
