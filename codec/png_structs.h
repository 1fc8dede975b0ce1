// libpng's read and write structures as the PNG module creates them: memory
// from the library's manager, errors copied into an error text and ended by
// a long jump to the entry's jump point, warnings dropped.
#pragma once

#include <png.h>

#include "codec/codec_failure.h"

using ErrorText = char[kErrorTextSize];

// Null when memory is short. `error_text` must outlive the structure.
png_structp CreatePngReadStruct(ErrorText* error_text);
png_structp CreatePngWriteStruct(ErrorText* error_text);

// Reports `message` the way libpng reports its own errors: it never returns.
[[noreturn]] inline void PngFail(png_structp png, const char* message) { png_error(png, message); }
