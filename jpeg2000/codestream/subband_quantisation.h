// The quantisation of one subband of a tile-component: its step size, the
// exponent that sets its magnitude bit-planes, and the bit-plane counts with
// and without the region-of-interest up-shift.
#pragma once

class j2k_params;

struct subband_quantisation {
  int epsilon = 0;
  int k_max = 0;           // guard bits + epsilon - 1
  int k_max_plus_roi = 0;  // k_max + the RGN up-shift
  float delta = 0;         // step size; 1 / 2^precision on the reversible path
};

// `qcd` and `rgn` are the objects of the tile-component (read with
// inheritance, `rgn` may be null); `band` is 0 LL, 1 HL, 2 LH, 3 HH, at DWT
// level `dwt_level` of a component with `levels` levels. A step the
// parameters do not cover is a core error, never an undefined value.
subband_quantisation quantise_subband(j2k_params* qcd, j2k_params* rgn, int levels, int band,
                                      int dwt_level, bool reversible, int precision);
