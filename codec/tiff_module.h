// TIFF files frame by frame: every frame decodes into a 32-bit bitmap with
// alpha, and a bilevel frame also into a 1-bit bitmap; bitmaps are written
// as the frames of a new file.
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

  // The number of frames (directories), at most 65535; 0 when the chain of
  // directories ends at one that cannot be read, as in a file cut short.
  virtual void GetFrameCount(TiffContext* context, uint16_t* count);

  // Selects frame `frame` (from 0) and gives its size and samples per
  // pixel; 0 when the frame cannot be selected.
  virtual int LoadFrameInfo(TiffContext* context, int frame, int* width, int* height, int* n_comps);

  // 1 when the selected frame is black and white at one bit per pixel in a
  // form that Decode reads into a 1-bit bitmap: one unsigned sample of 1 bit,
  // min-is-white or min-is-black, in strips, top-left, contiguous, without
  // colour map or extra samples, in any compression the TIFF library
  // decodes. 0 otherwise: such a frame takes a 32-bit bitmap.
  virtual int IsBilevelFrame(TiffContext* context);

  // Decodes the selected frame into `bitmap`, top row first, which must have
  // the frame's size and either 32 bits per pixel with rows of width × 4
  // bytes (B, G, R, A), or, for a bilevel frame, the 1-bit format with the
  // default palette and pitch: bit 1 white, the bits past the width 0, the
  // same pixels as the 32-bit decode but for rows that a damaged strip left
  // undecoded, which are white here whatever the photometric. 0 when the
  // bitmap does not fit or the frame does not decode.
  virtual int Decode(TiffContext* context, RasterBitmap* bitmap);

  // Null is ignored.
  virtual void DestroyDecoder(TiffContext* context);

  // Writes `count` bitmaps as the frames of a new TIFF file; 1 when all were
  // written, 0 otherwise (mask bitmaps are refused).
  virtual int Encode(TiffWriteStream* stream, RasterBitmap* const* bitmaps, int count);
};
