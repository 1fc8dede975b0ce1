/*
 * Drives libjpeg over input that arrives in blocks. A context is started, its header read,
 * scanlines started and rows read one at a time, in that order, until FinishJpegContext frees it.
 * Each step sets its own jump point, because a libjpeg error jumps back into the function that set
 * it, which must still be running.
 */
#include "codec/jpeg_context.h"

#include <cstring>

#include "base/memory_manager.h"

namespace {

bool CreateDecompress(JpegContext* context) {
  if (setjmp(context->errors.jump)) {
    jpeg_destroy_decompress(&context->info);
    return false;
  }
  jpeg_create_decompress(&context->info);
  LimitJpegMemory(reinterpret_cast<j_common_ptr>(&context->info));
  return true;
}

}  // namespace

JpegContext* StartJpegContext() {
  auto* context = static_cast<JpegContext*>(MemAllocEx(sizeof(JpegContext), 0));
  if (!context) return nullptr;
  // Clears `failed` and leaves the libjpeg state zeroed before the first jump can happen.
  std::memset(context, 0, sizeof *context);
  context->free_block = MemFreeEx;
  context->info.err = InitJpegErrors(&context->errors);
  if (!CreateDecompress(context)) {
    context->free_block(context, 0);
    return nullptr;
  }
  InitJpegBlockSource(&context->source);
  context->info.src = &context->source.manager;
  return context;
}

void FinishJpegContext(JpegContext* context) {
  jpeg_destroy_decompress(&context->info);
  context->free_block(context, 0);
}

int ReadJpegContextHeader(JpegContext* context, int* width, int* height, int* n_comps) {
  if (context->failed) return 1;
  if (setjmp(context->errors.jump)) {
    context->failed = true;
    return 1;
  }
  const int result = jpeg_read_header(&context->info, TRUE);
  // Suspension is not a failure: `failed` stays false, so the same call can be repeated once more
  // data is there.
  if (result == JPEG_SUSPENDED) return 2;
  if (result != JPEG_HEADER_OK) return 1;
  *width = int(context->info.image_width);
  *height = int(context->info.image_height);
  *n_comps = context->info.num_components;
  return 0;
}

bool StartJpegContextScanlines(JpegContext* context, int scale_denom) {
  if (context->failed) return false;
  if (setjmp(context->errors.jump)) {
    context->failed = true;
    return false;
  }
  context->info.scale_num = 1;
  context->info.scale_denom = unsigned(scale_denom);
  return jpeg_start_decompress(&context->info);
}

bool ReadJpegContextScanline(JpegContext* context, uint8_t* buffer) {
  if (context->failed) return false;
  if (setjmp(context->errors.jump)) {
    context->failed = true;
    return false;
  }
  JSAMPROW rows[1] = {buffer};
  return jpeg_read_scanlines(&context->info, rows, 1) == 1;
}
