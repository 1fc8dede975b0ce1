// Errors of the JP2 file-format support: the core error with its own lead-in.
#pragma once

// Raises "Error in JP2 File Format Support:\n" followed by `text`.
[[noreturn]] void report_jp2_error(const char* text);
