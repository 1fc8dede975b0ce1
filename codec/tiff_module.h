// TIFF files frame by frame: every frame decodes into a 32-bit bitmap with
// alpha, and bitmaps are written as the frames of a new file.
#pragma once

#include <cstdint>

class FileRead;
class RasterBitmap;
class TiffWriteStream;
struct TiffContext;

class TiffModule {
 public:
  // A context for reading `file` (kept, not owned), or null when it is not a
  // readable TIFF file.
  virtual TiffContext* CreateDecoder(FileRead* file);

  // The number of frames (directories), at most 65535.
  virtual void GetFrameCount(TiffContext* context, uint16_t* count);

  // Selects frame `frame` (from 0) and gives its size and samples per
  // pixel; 0 when the frame cannot be selected.
  virtual int LoadFrameInfo(TiffContext* context, int frame, int* width, int* height, int* n_comps);

  // Decodes the selected frame into `bitmap`, which must have 32 bits per
  // pixel, the frame's size and rows of width × 4 bytes: B, G, R, A, top row
  // first. 0 when the bitmap does not fit or the frame does not decode.
  virtual int Decode(TiffContext* context, RasterBitmap* bitmap);

  // Null is ignored.
  virtual void DestroyDecoder(TiffContext* context);

  // Writes `count` bitmaps as the frames of a new TIFF file; 1 when all were
  // written, 0 otherwise (mask bitmaps are refused).
  virtual int Encode(TiffWriteStream* stream, RasterBitmap* const* bitmaps, int count);
};
