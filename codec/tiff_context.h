// One open TIFF file of the TIFF module, and the procedures through which
// the TIFF library reads, writes and seeks on the library's own streams.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class FileRead;
class TiffWriteStream;
struct IccTransform;
struct tiff;

struct TiffContext : ManagedObject {
  FileRead* file = nullptr;                 // reading; not owned
  TiffWriteStream* write_stream = nullptr;  // writing; not owned
  uint32_t position = 0;                    // byte position of the procedures
  struct tiff* tiff = nullptr;
  IccTransform* icc_transform = nullptr;  // the selected frame's profile, owned
  int frame_count = 0;                    // reading: directories; writing: frames to be written
  int frame_index = 0;                    // writing: frames begun so far
  bool reading = true;
  // Errors the library has reported on the handle, counted so that a step
  // can tell whether it met one (the messages themselves go nowhere).
  uint32_t errors = 0;
};

// Opens the library handle on the context's stream: "r" for reading, "w" for
// writing. False when the library refuses the data.
bool OpenTiffHandle(TiffContext* context, const char* mode);
