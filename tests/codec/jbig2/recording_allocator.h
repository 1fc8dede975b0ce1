// A host for the JBIG2 decoder in tests: blocks through the library's
// memory manager (so test allocators see them), messages recorded.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/jbig2/jbig2_module.h"

namespace kqtest {

class RecordingAllocator final : public Jbig2MemoryAllocator {
 public:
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
