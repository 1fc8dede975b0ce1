// Errors of the region decompressor and the channel mapping: the message
// with the decompressor's lead-in, thrown at once.
#pragma once

[[noreturn]] void region_error(const char* text);
