// Writes one bitmap as the next directory of a TIFF file being written.
#pragma once

class RasterBitmap;
struct TiffContext;

// Bilevel frames are PackBits-compressed, all others LZW with horizontal
// differencing. False for a mask bitmap, an unsupported depth or a failed
// write.
bool WriteTiffFrame(TiffContext* context, const RasterBitmap& bitmap);
