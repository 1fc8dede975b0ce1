// Separated (CMYK) TIFF frames, read by the module itself so that their
// colours come from the frame's ICC profile or the CMYK grid rather than a
// plain ink formula.
#pragma once

class RasterBitmap;
struct TiffContext;

// Whether the selected frame is separated; such frames are decoded only by
// DecodeSeparatedFrame.
bool IsSeparatedFrame(TiffContext* context);

// Decodes the selected frame (8 or 16 bits per sample, at least four
// samples, contiguous or planar, strips or tiles) into `bitmap`, which the
// caller has checked to be 32-bit and of the frame's size: top-left first,
// alpha 255. False when the frame is not of that kind or its data does not
// decode.
bool DecodeSeparatedFrame(TiffContext* context, RasterBitmap* bitmap);
