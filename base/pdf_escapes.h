// The escapes of PDF names ('#' and two hex digits) and the two written
// forms of PDF strings.
#pragma once

#include "base/byte_string.h"
#include "base/byte_string_view.h"

// Each '#' followed by at least two bytes becomes the byte those two hex
// digits give (a non-hex digit counts as 0); a '#' among the last two bytes
// stays as it is.
ByteString DecodePdfName(ByteStringView name);
// The same for a string, which is shared when it holds no '#'.
ByteString DecodePdfNameText(const ByteString& name);

// Bytes from 0x80 up, white space, delimiters and '#' become '#' and two
// upper-case hex digits. A name that needs no escape is shared.
ByteString EncodePdfName(const ByteString& name);

// The literal form "(...)" with '(', ')' and '\' escaped and LF and CR
// written as \n and \r, or the hexadecimal form "<...>" in upper case.
ByteString EncodePdfString(const ByteString& bytes, bool hex);
