/*
 * Creates libpng structures whose memory and error hooks are the functions below. Whoever uses one
 * must have set its jump point before making calls that can fail.
 */
#include "codec/png_structs.h"

#include "base/memory_manager.h"

namespace {

void CopyAndJump(png_structp png, png_const_charp message) {
  CopyErrorText(*static_cast<ErrorText*>(png_get_error_ptr(png)), message);
  // Skips all frames up to the jump point, so cleanup falls to the code that set it.
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp, png_alloc_size_t size) { return MemAllocEx(size, kMemMayFail); }

void Free(png_structp, png_voidp block) { MemFreeEx(block, 0); }

}  // namespace

png_structp CreatePngReadStruct(ErrorText* error_text) {
  return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, error_text, CopyAndJump, IgnoreWarning,
                                  nullptr, Allocate, Free);
}

png_structp CreatePngWriteStruct(ErrorText* error_text) {
  return png_create_write_struct_2(PNG_LIBPNG_VER_STRING, error_text, CopyAndJump, IgnoreWarning,
                                   nullptr, Allocate, Free);
}
