// Paths in fixed buffers of MAX_PATH characters: a path formed from parts
// that does not fit is refused whole, never cut.
#pragma once

#include <cstddef>

namespace kq_install {

// MAX_PATH: the path and its NUL.
constexpr size_t kPathCapacity = 260;
using PathBuffer = char[kPathCapacity];

// Formats into `buffer` of `size` characters; false (the buffer then holds
// an empty text) when the result and its NUL do not fit.
bool FormatBounded(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Copies `text` into `buffer` cut to fit, always terminated.
void CopyCut(char* buffer, size_t size, const char* text);

// Cuts one trailing "\" or "/".
void CutTrailingSlash(char* path);

}  // namespace kq_install
