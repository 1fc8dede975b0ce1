// CMYK to RGB without an ICC profile: a fixed 9 × 9 × 9 × 9 grid of sRGB
// colours, interpolated in 13-bit fixed point. Used for separated TIFF
// frames and for DeviceCMYK colours.
#pragma once

#include <cstdint>

// Inks 0-255 in, R, G, B 0-255 out.
void CmykToRgbTable(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* r, uint8_t* g, uint8_t* b);

// `pixels` pixels of C, M, Y, K bytes to B, G, R bytes, as CmykToRgbTable.
void CmykRowToBgr(const uint8_t* cmyk, int pixels, uint8_t* bgr);

// Inks 0-1 in, R, G, B 0-1 out. Inks outside 0-1 are clamped (NaN as 0).
void CmykToRgbFloat(float c, float m, float y, float k, float* r, float* g, float* b);
