// Colour transforms over ICC profiles: the colour space of an embedded
// profile, transforms to sRGB or to a second profile, and conversion of
// single colours and of pixel rows.
#pragma once

#include <cstdint>

// Colour-space codes of GetProfileColorSpace; 0 for any other space or a
// profile that does not open.
enum IccColorSpace : int {
  kIccSpaceUnknown = 0,
  kIccSpaceXyz = 1,
  kIccSpaceLab = 2,
  kIccSpaceYcbcr = 4,
  kIccSpaceYxy = 5,
  kIccSpaceHsv = 6,
  kIccSpaceHls = 7,
  kIccSpaceGray = 8,
  kIccSpaceRgb = 9,
  kIccSpaceCmyk = 10,
  kIccSpaceCmy = 11,
};

// Created and destroyed only through IccModule; owns both profiles and the
// Little CMS transform.
struct IccTransform {
  void* src_profile;
  void* dst_profile;
  void* transform;
  int32_t src_components;
  // Bytes per output pixel: 3 (B, G, R), 1 (grey) or 4 (C, M, Y, K).
  int32_t dst_components;
  // Lab sources take doubles; all others take one byte per component.
  int32_t src_is_lab;
};

class IccModule {
 public:
  // `profile` is copied; the caller keeps its block.
  virtual int GetProfileColorSpace(const uint8_t* profile, uint32_t size);

  // A transform from the profile to sRGB, or null when the profile does not
  // open or `n_comps` is not its channel count.
  virtual IccTransform* CreateTransformSrgb(const uint8_t* profile, uint32_t size, int n_comps,
                                            int intent);

  // A transform between two profiles, or null when either does not open,
  // `n_comps` is not the source's channel count, or the destination is not
  // RGB, grey or CMYK.
  virtual IccTransform* CreateTransform(const uint8_t* src_profile, uint32_t src_size, int n_comps,
                                        const uint8_t* dst_profile, uint32_t dst_size, int intent);

  // Null is ignored.
  virtual void DestroyTransform(IccTransform* transform);

  // One colour: src_components floats (0-1, or L, a, b for a Lab source) in,
  // dst_components floats 0-1 out (R, G, B for an RGB destination). A null
  // transform does nothing.
  virtual void TranslateColor(IccTransform* transform, const float* src, float* dst);

  // `pixels` pixels in the transform's byte formats (B, G, R out for RGB).
  virtual void TranslateScanline(IccTransform* transform, uint8_t* dst, const uint8_t* src,
                                 int pixels);
};
