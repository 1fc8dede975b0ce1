// Separated (CMYK) TIFF frames, read by the module itself so that their
// colours come from the frame's ICC profile or the CMYK grid rather than a
// plain ink formula.
#pragma once

#include <cstdint>

class RasterBitmap;
struct TiffContext;

// Whether the selected frame is separated; such frames are decoded only by
// DecodeSeparatedFrame.
bool IsSeparatedFrame(TiffContext* context);

// `pixels` pixels of C, M, Y, K bytes to B, G, R bytes: through the frame's
// ICC transform when it has one, else through the CMYK grid.
void TiffCmykToRgb(TiffContext* context, const uint8_t* cmyk, int pixels, uint8_t* bgr);

// Decodes the selected frame (8 or 16 bits per sample, at least four
// samples, contiguous or planar, strips or tiles) into the 32-bit `bitmap`
// of its size, top-left first, alpha 255. False when the frame is not of
// that kind or its data does not decode.
bool DecodeSeparatedFrame(TiffContext* context, RasterBitmap* bitmap);
