// A host for the JBIG2 decoder in tests: blocks through the library's
// memory manager (so test allocators see them), messages recorded.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "codec/jbig2/jbig2_allocator.h"

namespace kqtest {

class RecordingAllocator final : public Jbig2Allocator {
 public:
  void* Alloc(size_t size) override { return MemAllocEx(size, 0); }
  void* Realloc(void* block, size_t size) override { return MemReallocEx(block, size, 0); }
  void Free(void* block) override { MemFreeEx(block, 0); }
  void Notify(void*) override {}
  void Error(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    errors.push_back(Format(format, arguments));
    va_end(arguments);
  }
  void Warning(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    warnings.push_back(Format(format, arguments));
    va_end(arguments);
  }
  void Info(const char*, ...) override {}

  std::vector<std::string> errors;
  std::vector<std::string> warnings;

 private:
  static std::string Format(const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    return text;
  }
};

}  // namespace kqtest
