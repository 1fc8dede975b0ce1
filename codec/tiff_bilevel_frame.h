// Bilevel TIFF frames (one bit per pixel, black and white) read into 1-bit
// bitmaps: a fax page then takes an eighth of a byte per pixel rather than
// the four bytes of the 32-bit frame the RGBA reader fills.
#pragma once

class RasterBitmap;
struct tiff;

// Whether the selected directory holds one sample of 1 bit, min-is-white or
// min-is-black, unsigned, in strips, top-left, contiguous, without colour map
// or extra samples, in a compression the TIFF library decodes.
bool IsBilevelTiffFrame(struct tiff* tiff);

// Reads the selected bilevel frame into `bitmap`, which the caller has
// checked to be 1-bit, of the frame's size and of the default pitch. Bit 1
// is white, as in the default palette; the bits past the width of each row
// are 0. Strips are read as the RGBA reader reads them, so a frame fails
// where that reader would; rows a damaged strip leaves undecoded are white.
// False when a strip does not decode.
bool DecodeBilevelTiffFrame(struct tiff* tiff, RasterBitmap* bitmap);
