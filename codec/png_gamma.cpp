/*
 * Picks the file gamma for png_set_gamma: an sRGB chunk outranks gAMA, and a gAMA value of zero or
 * less counts as missing.
 */
#include "codec/png_gamma.h"

#include <png.h>

double FileGamma(png_struct_def* png, png_info_def* info) {
  double gamma = 0;
  if (png_get_valid(png, info, PNG_INFO_sRGB) || !png_get_gAMA(png, info, &gamma) || gamma <= 0) {
    return kSrgbFileGamma;
  }
  return gamma;
}
