// A COM stream over a growable byte buffer: writes append, reads and seeks
// move one position. Image decoding hands it bytes that are in memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/binary_buf.h"
#include "base/memory_manager.h"
#include "platform/com/com_interfaces.h"

// Read at the end of the data: the Windows error "reached the end of the file".
constexpr HRESULT kStreamEndOfData = static_cast<HRESULT>(0x8007044C);

class MemoryStream : public ManagedObject {
 public:
  // A new stream with one reference, the caller's; null when out of memory.
  static MemoryStream* Create();

  IStream* AsStream() { return &face_.stream; }

 private:
  // The interface pointer handed out, with the way back to its object.
  struct Face {
    IStream stream;
    MemoryStream* owner;
  };

  MemoryStream();
  ~MemoryStream() = default;

  static MemoryStream* Of(IStream* stream);
  static HRESULT QueryInterface(IStream* self, REFIID iid, void** object);
  static ULONG AddRef(IStream* self);
  static ULONG Release(IStream* self);
  static HRESULT Read(IStream* self, void* buffer, ULONG count, ULONG* read);
  static HRESULT Write(IStream* self, const void* data, ULONG count, ULONG* written);
  static HRESULT Seek(IStream* self, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position);
  static HRESULT Stat(IStream* self, STATSTG* description, DWORD flags);

  static const IStreamVtbl kMethods;

  Face face_;
  std::atomic<ULONG> references_{1};
  int64_t position_ = 0;
  BinaryBuf buffer_;
};
