// The JBIG2 module of the codec module manager: decodes the first page of
// JBIG2 data, a PDF image stream with its global segments or a stand-alone
// file. It holds no state; its allocator serves every decoding context.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"

class FileRead;

// Blocks through the library's memory manager; messages are dropped. Hosts
// that want the messages derive from it and override those.
class Jbig2MemoryAllocator : public Jbig2Allocator {
 public:
  void* Alloc(size_t size) override;
  void* Realloc(void* block, size_t size) override;
  void Free(void* block) override;
  void Notify(void*) override {}
  void Error(const char*, ...) override {}
  void Warning(const char*, ...) override {}
  void Info(const char*, ...) override {}
};

class Jbig2Module {
 public:
  Jbig2Module() = default;
  // A host that wants the decoder's messages supplies its own allocator,
  // which must take its blocks from the library's memory manager (the page
  // DecodeFile returns is freed with MemFreeEx).
  explicit Jbig2Module(Jbig2Allocator* host) : host_(host) {}

  // 1 with the page (1 = black) in a new buffer of height × pitch bytes that
  // the caller frees with MemFreeEx; 0 on failure or for a page of no pixels.
  virtual uint32_t DecodeFile(FileRead* stream, int32_t* width, int32_t* height, int32_t* pitch,
                              uint8_t** buffer);
  // 1 with the page in the caller's rows, 1 = white; 0 on failure. Nothing
  // is touched when a side is below 1, the pitch cannot hold a row, or the
  // rows pass the codec limit.
  virtual uint32_t Decode(int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                          const uint8_t* global_data, uint32_t global_size, uint8_t* buffer,
                          int32_t pitch);

  Jbig2Allocator* allocator() { return host_ ? host_ : &allocator_; }

 private:
  Jbig2MemoryAllocator allocator_;
  Jbig2Allocator* host_ = nullptr;
};
