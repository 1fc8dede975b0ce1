// The host interface of the JBIG2 decoder: every block the decoder allocates
// and every message it reports passes through one of these.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

class Jbig2Allocator {
 public:
  virtual void* Alloc(size_t size) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual void Notify(void* value) = 0;
  virtual void Error(const char* format, ...) = 0;
  virtual void Warning(const char* format, ...) = 0;
  virtual void Info(const char* format, ...) = 0;

 protected:
  ~Jbig2Allocator() = default;
};

// Records the decoder allocates as objects live in blocks of their
// allocator and go back to it.
template <typename Record, typename... Args>
Record* Jbig2New(Jbig2Allocator* allocator, Args&&... args) {
  void* block = allocator->Alloc(sizeof(Record));
  if (!block) return nullptr;
  return new (block) Record(std::forward<Args>(args)...);
}

template <typename Record>
void Jbig2Delete(Jbig2Allocator* allocator, Record* record) {
  if (!record) return;
  record->~Record();
  allocator->Free(record);
}

// Result codes of the decoder's operations.
enum Jbig2Result : int {
  kJbig2Ok = 0,
  kJbig2TooShort = -2,
  kJbig2SyntaxError = -3,
  kJbig2NotJbig2 = -4,
  kJbig2BadOrganisation = -5,
  kJbig2TooLarge = -6,
  kJbig2EndOfPage = 2,
  kJbig2EndOfFile = 3,
};
