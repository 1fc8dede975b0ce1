/*
 * Implements the IStream interface by hand, as a table of function pointers over a byte buffer
 * that only grows. Callers hold a pointer to the embedded interface, and Of leads from it back to
 * the object with the shared reference count, read position and buffer. Writes append without
 * moving the position, so bytes written to a new stream can be read from the start without a seek.
 * Releasing the last reference deletes the object.
 */
#include "graphics/memory_stream.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

template <typename... Arguments>
HRESULT NotImplemented(IStream*, Arguments...) {
  return E_NOTIMPL;
}

}  // namespace

// Slots are called by position, so their order must stay that of IStream: after Stat's
// predecessors SetSize, CopyTo, Commit, Revert, LockRegion and UnlockRegion comes Clone last.
const IStreamVtbl MemoryStream::kMethods = {
    {{QueryInterface, AddRef, Release}, Read, Write},
    Seek,
    NotImplemented<ULARGE_INTEGER>,
    NotImplemented<IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*>,
    NotImplemented<DWORD>,
    NotImplemented<>,
    NotImplemented<ULARGE_INTEGER, ULARGE_INTEGER, DWORD>,
    NotImplemented<ULARGE_INTEGER, ULARGE_INTEGER, DWORD>,
    Stat,
    NotImplemented<IStream**>,
};

MemoryStream::MemoryStream() : face_{{&kMethods}, this} {}

MemoryStream* MemoryStream::Create() { return new MemoryStream; }

MemoryStream* MemoryStream::Of(IStream* stream) {
  // The cast holds only while `stream` is the first member of Face, so that both share one
  // address.
  return reinterpret_cast<Face*>(stream)->owner;
}

HRESULT MemoryStream::QueryInterface(IStream* self, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef(self);
  *object = self;
  return S_OK;
}

ULONG MemoryStream::AddRef(IStream* self) { return ++Of(self)->references_; }

ULONG MemoryStream::Release(IStream* self) {
  MemoryStream* stream = Of(self);
  // The count is kept in a local because the object may be gone by the return.
  const ULONG left = --stream->references_;
  if (left == 0) delete stream;
  return left;
}

HRESULT MemoryStream::Read(IStream* self, void* buffer, ULONG count, ULONG* read) {
  MemoryStream* stream = Of(self);
  const int64_t size = stream->buffer_.GetSize();
  if (read) *read = 0;
  if (stream->position_ >= size) return kStreamEndOfData;
  if (!buffer && count > 0) return E_POINTER;
  const int64_t available = size - stream->position_;
  // A short read still succeeds: with 10 bytes held, position 8 and a count of 5, it copies 2 and
  // returns S_OK, and the next read reports the end of the data.
  const ULONG copied = count < available ? count : static_cast<ULONG>(available);
  std::memcpy(buffer, stream->buffer_.GetBuffer() + stream->position_, copied);
  stream->position_ += copied;
  if (read) *read = copied;
  return S_OK;
}

HRESULT MemoryStream::Write(IStream* self, const void* data, ULONG count, ULONG* written) {
  MemoryStream* stream = Of(self);
  if (written) *written = 0;
  if (count == 0) return S_OK;
  if (!data) return E_POINTER;
  // The buffer counts in 32 signed bits.
  if (int64_t{stream->buffer_.GetSize()} + count > INT32_MAX) return E_OUTOFMEMORY;
  stream->buffer_.AppendBlock(data, static_cast<int32_t>(count));
  if (written) *written = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(IStream* self, LARGE_INTEGER move, DWORD origin,
                           ULARGE_INTEGER* position) {
  MemoryStream* stream = Of(self);
  const int64_t size = stream->buffer_.GetSize();
  int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      break;
    case STREAM_SEEK_CUR:
      base = stream->position_;
      break;
    case STREAM_SEEK_END:
      base = size;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  int64_t target = 0;
  // Keeps the position between 0 and the size, the end included, which Read relies on for its
  // subtraction. A refused seek leaves the position as it was.
  if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0 || target > size) {
    return STG_E_SEEKERROR;
  }
  stream->position_ = target;
  if (position) position->QuadPart = static_cast<uint64_t>(target);
  return S_OK;
}

HRESULT MemoryStream::Stat(IStream* self, STATSTG* description, DWORD) {
  if (!description) return STG_E_INVALIDFUNCTION;
  std::memset(description, 0, sizeof *description);
  description->cbSize.QuadPart = static_cast<uint64_t>(Of(self)->buffer_.GetSize());
  return S_OK;
}
