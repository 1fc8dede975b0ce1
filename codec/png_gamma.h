// Gamma of PNG decoding: sRGB files and files without a gAMA chunk are
// taken as written for 1/2.2, and a display as having 2.2 unless the caller
// says otherwise, so that such files decode unchanged.
#pragma once

struct png_struct_def;
struct png_info_def;

constexpr double kSrgbFileGamma = 0.45455;
constexpr double kDefaultScreenGamma = 2.2;

double FileGamma(png_struct_def* png, png_info_def* info);
