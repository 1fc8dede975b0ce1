// The stream TIFF frames are written to. Writes land at any offset (a gap
// before them reads as zeros); what was written can be read back, since the
// TIFF library links each new directory into the one before it.
#pragma once

#include <cstdint>

class TiffWriteStream {
 public:
  // Bytes read back; false when [offset, offset + size) was not all written.
  virtual bool ReadBlock(void* buffer, uint32_t offset, uint32_t size) = 0;
  // The end of what was written so far.
  virtual uint32_t GetSize() = 0;
  // False when the data could not be stored.
  virtual bool WriteBlock(const void* data, uint32_t offset, uint32_t size) = 0;

 protected:
  TiffWriteStream() = default;
  ~TiffWriteStream() = default;
  TiffWriteStream(const TiffWriteStream&) = delete;
  TiffWriteStream& operator=(const TiffWriteStream&) = delete;
};
