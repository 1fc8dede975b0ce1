/*
 * Gives the TIFF library its input and output through callbacks on a TiffContext. OpenTiffHandle
 * registers them with the context as their handle, so the context must outlive the TIFF handle and
 * have its stream and reading flag set before the call. The callbacks share context->position,
 * which a seek sets and a complete transfer advances.
 */
#include "codec/tiff_context.h"

#include <tiffio.h>

#include <cstdio>

#include "base/codec_limits.h"
#include "base/file_stream.h"
#include "codec/tiff_write_stream.h"

namespace {

TiffContext* ContextOf(thandle_t handle) { return static_cast<TiffContext*>(handle); }

uint64_t StreamSize(TiffContext* context) {
  return context->reading ? context->file->GetSize() : context->write_stream->GetSize();
}

// The 32-bit size of a transfer at the current position, or false when it
// does not fit beside the 32-bit position.
bool TransferSize(TiffContext* context, tmsize_t size, uint32_t* bytes) {
  // Position plus size may reach UINT32_MAX but not pass it: at position 4294967290 a size of 5
  // fits and 6 is refused, so adding the bytes to the position cannot wrap.
  if (size < 0 || uint64_t(size) > UINT32_MAX - uint64_t(context->position)) return false;
  *bytes = uint32_t(size);
  return true;
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  TiffContext* context = ContextOf(handle);
  uint32_t bytes = 0;
  if (!TransferSize(context, size, &bytes)) return 0;
  // While writing, the library reads back directories it links to.
  const bool read = context->reading
                        ? context->file->ReadBlock(buffer, context->position, bytes)
                        : context->write_stream->ReadBlock(buffer, context->position, bytes);
  // A failed block counts as nothing read and leaves the position where it was.
  if (!read) return 0;
  context->position += bytes;
  return size;
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  TiffContext* context = ContextOf(handle);
  uint32_t bytes = 0;
  if (context->reading || !TransferSize(context, size, &bytes)) return 0;
  if (!context->write_stream->WriteBlock(buffer, context->position, bytes)) return 0;
  context->position += bytes;
  return size;
}

// Any position outside the 32-bit range is refused rather than wrapped.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TiffContext* context = ContextOf(handle);
  const auto failed = static_cast<toff_t>(-1);
  int64_t target = 0;
  switch (whence) {
    case SEEK_SET:
      if (offset > UINT32_MAX) return failed;
      target = int64_t(offset);
      break;
    case SEEK_CUR:
      // A step back arrives as a huge unsigned offset and turns negative in the cast: from
      // position 100, an offset of 2^64 − 20 gives 80.
      target = int64_t(context->position) + int64_t(offset);
      break;
    case SEEK_END: {
      const uint64_t size = StreamSize(context);
      if (offset > size) return failed;
      target = int64_t(size - offset);
      break;
    }
    default:
      return failed;
  }
  if (target < 0 || target > int64_t{UINT32_MAX}) return failed;
  context->position = uint32_t(target);
  return toff_t(target);
}

toff_t SizeProc(thandle_t handle) { return StreamSize(ContextOf(handle)); }

// The context does not own its streams, so closing the handle leaves them alone.
int CloseProc(thandle_t) { return 0; }

// 0 tells the library that nothing is mapped, so it reads through ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// Messages are per handle and go nowhere; the global handlers stay as they
// are. Errors are counted.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Returning 1 marks the message as handled, which keeps the library from passing it to the global
// handler.
int CountError(TIFF*, void* context, const char*, const char*, va_list) {
  ++static_cast<TiffContext*>(context)->errors;
  return 1;
}

}  // namespace

bool OpenTiffHandle(TiffContext* context, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return false;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxCodecBufferSize));
  TIFFOpenOptionsSetErrorHandlerExtR(options, CountError, context);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreMessage, nullptr);
  context->tiff = TIFFClientOpenExt("Tiff Image", mode, context, ReadProc, WriteProc, SeekProc,
                                    CloseProc, SizeProc, MapProc, UnmapProc, options);
  // The handle keeps no reference to the options, so they are freed whether the open succeeded or
  // not.
  TIFFOpenOptionsFree(options);
  return context->tiff != nullptr;
}
