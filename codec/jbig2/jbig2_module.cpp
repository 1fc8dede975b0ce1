/*
 * Connects the codec module to the document decoder, either from a whole file into a new page
 * buffer or from embedded data into rows the caller owns. Both ways create a document, decode one
 * page and destroy the document before returning. They differ in polarity: the file path hands the
 * decoder's bits on unchanged, while the embedded path inverts them at the end.
 */
#include "codec/jbig2/jbig2_module.h"

#include <cstring>

#include "base/codec_limits.h"
#include "base/file_stream.h"
#include "base/memory_manager.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_document.h"

void* Jbig2MemoryAllocator::Alloc(size_t size) { return MemAllocEx(size, 0); }
void* Jbig2MemoryAllocator::Realloc(void* block, size_t size) {
  return MemReallocEx(block, size, 0);
}
void Jbig2MemoryAllocator::Free(void* block) { MemFreeEx(block, 0); }

uint32_t Jbig2Module::DecodeFile(FileRead* stream, int32_t* width, int32_t* height, int32_t* pitch,
                                 uint8_t** buffer) {
  const uint32_t size = stream->GetSize();
  // An empty file still gets one byte, so null here means out of memory.
  uint8_t* bytes = static_cast<uint8_t*>(MemAllocEx(size ? size : 1, 0));
  if (!bytes) return 0;
  if (size && !stream->ReadBlock(bytes, 0, size)) {
    MemFreeEx(bytes, 0);
    return 0;
  }
  Jbig2Document* document =
      Jbig2Document::Create(allocator(), nullptr, 0, bytes, size, kJbig2FileWithHeader);
  Jbig2Bitmap* page = nullptr;
  const bool decoded = document && document->DecodePage(&page) == kJbig2Ok;
  // The page is used after this, so it has to be independent of the document. The input bytes are
  // freed after the document that was created over them.
  Jbig2Document::Destroy(document);
  MemFreeEx(bytes, 0);
  if (!decoded) return 0;
  // A page of no pixels has no buffer to give.
  if (!page->data) {
    Jbig2Bitmap::Release(page);
    return 0;
  }
  *width = page->width;
  *height = page->height;
  *pitch = page->stride;
  *buffer = page->data;
  // Ownership of the pixels passes to the caller; with the flag still set, Release would free the
  // buffer just handed out.
  page->owns_data = 0;
  Jbig2Bitmap::Release(page);
  return 1;
}

uint32_t Jbig2Module::Decode(int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                             const uint8_t* global_data, uint32_t global_size, uint8_t* buffer,
                             int32_t pitch) {
  uint64_t bytes = 0;
  // A row of 9 pixels needs a pitch of at least 2. The sum is 64-bit so that a width near
  // INT32_MAX does not overflow.
  if (width < 1 || height < 1 || pitch < (int64_t{width} + 7) / 8 ||
      !MultiplyWithinLimit(uint64_t(height), uint64_t(pitch), &bytes)) {
    return 0;
  }
  std::memset(buffer, 0, bytes);
  Jbig2Document* document =
      Jbig2Document::Create(allocator(), global_data, global_size, data, size, kJbig2Embedded);
  if (!document) return 0;
  const int result = document->DecodeInto(buffer, width, height, pitch);
  Jbig2Document::Destroy(document);
  if (result != kJbig2Ok) return 0;
  // Whole rows are inverted, so padding bits beyond the width flip too. Failures return before
  // this and leave the rows in the decoder's polarity.
  for (uint64_t i = 0; i < bytes; i++) buffer[i] = uint8_t(~buffer[i]);
  return 1;
}
