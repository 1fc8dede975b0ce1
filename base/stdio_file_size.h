// The size of an open stdio file, measured in 64 bits so that a reader with
// a 32-bit size can refuse a file it cannot address instead of wrapping.
#pragma once

#include <cstdint>
#include <cstdio>

// Seeks to the end and returns the position there; -1 when the file cannot
// be sought.
int64_t MeasureFileSize(FILE* file);
