/*
 * Measures a file by moving to its end, where the position then stays.
 */
#include "base/stdio_file_size.h"

int64_t MeasureFileSize(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
}
