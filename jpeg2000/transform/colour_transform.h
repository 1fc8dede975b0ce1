// The inverse of the multiple-component transform: three lines of one tile
// row holding luminance and the blue and red differences become red, green
// and blue in place. Integer lines take the reversible transform, fixed-
// point and floating-point lines the irreversible one.
#pragma once

class sample_line;

// Transforms `width` samples (line 0's own width when negative) of three
// lines of one form: line 0 holds Y and receives R, line 1 Cb and G, line 2
// Cr and B.
void inverse_colour_transform(sample_line& line0, sample_line& line1, sample_line& line2,
                              int width);
