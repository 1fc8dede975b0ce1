// Completing the SIZ geometry: component count, dimensions, sub-sampling
// factors and canvas size from whichever of them are given, then the tiles.
// Sums are taken in 64 bits: every coordinate lies below 2^31.
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/siz_params.h"

namespace {

#define AVAILABLE " Available information is as follows:\n\n"

// Dimension of a component with factor s on a canvas from `origin` to `end`.
int64_t component_extent(int64_t end, int64_t origin, int64_t s) {
  // Counts the multiples of s from `origin` up to but not including `end`: with origin 1, end 10
  // and s 3 these are 3, 6 and 9, so the extent is 3.
  return ceil_ratio(end, s) - ceil_ratio(origin, s);
}

// End of the canvas for which a component with factor s, starting at the
// origin's position, has dimension d.
int64_t fitted_end(int64_t origin, int64_t d, int64_t s) { return (ceil_ratio(origin, s) + d) * s; }

// The canvas end that gives every component its dimension with some factor
// from 1 to 255, or -1 when there is none.
int64_t find_canvas_end(j2k_scratch<int64_t>& dims, int n, int64_t origin) {
  // Dimension d with factor s fits the canvas ends from fitted_end - s + 1 to fitted_end. The
  // largest component sets such a window as lo to hi, and the components then narrow it. Take
  // dimensions 5 and 4 from origin 0: factor 1 gives end 5, but 4 allows just 4 or 7 to 8. Factor
  // 2 gives 9 to 10, and 4 with factor 3 allows 10 to 12, so the result is 10.
  int64_t largest = 0;
  for (int c = 0; c < n; ++c) largest = dims[c] > largest ? dims[c] : largest;
  for (int64_t s0 = 1; s0 <= kMaxSubsampling; ++s0) {
    int64_t hi = fitted_end(origin, largest, s0);
    int64_t lo = hi - s0 + 1;
    bool fits = true;
    for (int c = 0; c < n && fits; ++c) {
      const int64_t d = dims[c];
      // The division relies on finalize having rejected dimensions below 1. The quotient is an
      // estimate, which the loops below move until the fitted end reaches lo.
      int64_t s = (lo - origin) / d;
      if (s < 1) {
        s = 1;
      } else {
        while (s > 1 && fitted_end(origin, d, s) > lo) --s;
      }
      while (fitted_end(origin, d, s) < lo) ++s;
      int64_t end = fitted_end(origin, d, s);
      if (end - s + 1 > lo) lo = end - s + 1;
      if (lo > hi) {
        fits = false;
        break;
      }
      int64_t best = end;
      // Larger factors may still have windows that begin at or before hi; the last of them decides
      // how far hi has to come down.
      for (; s < kMaxSubsampling; ++s) {
        end = fitted_end(origin, d, s);
        if (end - s + 1 > hi) break;
        best = end;
      }
      if (best < hi) hi = best;
      fits = lo <= hi;
    }
    if (fits) return lo;
  }
  return -1;
}

}  // namespace

// Fills in what is missing in order of dependence: the component count, then dimensions, factors
// or canvas end from those that are given, and last the tiles and the profile. With dimensions
// alone, the canvas end is found first and the factors follow from it.
void siz_params::finalize() {
  int n = 0;
  int value = 0;
  const bool have_count = get(Scomponents, 0, 0, n);
  const bool have_sampling = get(Ssampling, 0, 0, value);
  const bool have_dims = get(Sdims, 0, 0, value);
  int size[2] = {0, 0};
  const bool have_size = get(Ssize, 0, 0, size[0]) && get(Ssize, 0, 1, size[1]);
  int origin[2] = {0, 0};
  // An origin with one coordinate missing is replaced as a whole by 0, 0.
  if (!get(Sorigin, 0, 0, origin[0]) || !get(Sorigin, 0, 1, origin[1])) {
    origin[0] = origin[1] = 0;
    set(Sorigin, 0, 0, 0);
    set(Sorigin, 0, 1, 0);
  }

  // Without an explicit count, sampling records take precedence over dimension records.
  if (!have_count) {
    if (have_sampling) {
      n = count_records(Ssampling);
    } else if (have_dims) {
      n = count_records(Sdims);
    } else {
      report_with_attributes(
          "Problem trying to finalize SIZ information. Insufficient data supplied to determine "
          "the number of image components!" AVAILABLE);
    }
  }
  if (n < 1 || n > kMaxImageComponents) {
    report_core_error("Illegal number of image components! Must be in the range 1 to 16384.");
  }

  // Index 0 vertical, 1 horizontal.
  j2k_scratch<int64_t> dims[2] = {j2k_scratch<int64_t>(n), j2k_scratch<int64_t>(n)};
  j2k_scratch<int64_t> factors[2] = {j2k_scratch<int64_t>(n), j2k_scratch<int64_t>(n)};
  for (int c = 0; c < n && have_dims; ++c) {
    for (int d = 0; d < 2; ++d) {
      if (!get(Sdims, c, d, value)) {
        report_core_error(
            "Problem trying to finalize SIZ information. Component dimensions are only "
            "partially available!");
      }
      // find_canvas_end and the factor search below divide by these dimensions.
      if (value < 1) {
        report_core_error(
            "Problem trying to finalize SIZ information. Component dimensions must be "
            "strictly positive!");
      }
      dims[d][c] = value;
    }
  }
  for (int c = 0; c < n && have_sampling; ++c) {
    for (int d = 0; d < 2; ++d) {
      if (!get(Ssampling, c, d, value)) {
        report_core_error(
            "Problem trying to finalize SIZ information Component sub-sampling factors are only "
            "partially available!");
      }
      if (value < 1)
        report_core_error("Image component sub-sampling factors must be strictly positive!");
      factors[d][c] = value;
    }
  }
  if (!have_dims && !have_sampling) {
    report_core_error(
        "Problem trying to finalize SIZ information. Must have either the individual component "
        "dimensions or the component sub-sampling factors.");
  }

  // When the size is missing these ends are 0, and the branches below either compute them or
  // report an error.
  int64_t end[2] = {size[0], size[1]};
  if (have_sampling && !have_dims) {
    if (!have_size) {
      report_with_attributes(
          "Problem trying to finalize SIZ information. Must have either the image component "
          "dimensions or the canvas size!" AVAILABLE);
    }
    for (int c = 0; c < n; ++c) {
      for (int d = 0; d < 2; ++d) {
        dims[d][c] = component_extent(end[d], origin[d], factors[d][c]);
        set(Sdims, c, d, int(dims[d][c]));
      }
    }
  } else if (have_dims && !have_sampling) {
    if (!have_size) {
      for (int d = 1; d >= 0; --d) {
        end[d] = find_canvas_end(dims[d], n, origin[d]);
        // `Ssize` is set as an int, so an end beyond 2^31 - 1 could not be stored.
        if (end[d] < 0 || end[d] > INT32_MAX) {
          report_with_attributes(
              "Problem trying to finalize SIZ information Component dimensions are not "
              "consistent with a legal set of sub-sampling factors." AVAILABLE);
        }
      }
      set(Ssize, 0, 0, int(end[0]));
      set(Ssize, 0, 1, int(end[1]));
    }
    for (int c = 0; c < n; ++c) {
      for (int d = 1; d >= 0; --d) {
        const int64_t target = dims[d][c];
        // The quotient is a first estimate. On a canvas from 0 to 10 with 4 samples wanted, 10 / 4
        // = 2 gives 5 samples, so s moves on to 3, which gives 4. With 6 wanted, factor 1 gives 10
        // and factor 2 gives 5, so no factor fits and the error follows.
        int64_t s = (end[d] - origin[d]) / target;
        // A dimension larger than the canvas makes the quotient 0, which cannot serve as a
        // divisor.
        if (s < 1) {
          s = 1;
        } else {
          while (s > 1 && component_extent(end[d], origin[d], s) < target) --s;
        }
        while (component_extent(end[d], origin[d], s) > target) ++s;
        if (component_extent(end[d], origin[d], s) != target) {
          report_with_attributes(
              d == 1 ? "Problem trying to finalize SIZ information. Horizontal canvas and image "
                       "component dimensions are not compatible.  Available information is as "
                       "follows:\n\n"
                     : "Problem trying to finalize SIZ information. Vertical canvas and image "
                       "component dimensions are not compatible.  Available information is as "
                       "follows:\n\n");
        }
        factors[d][c] = s;
      }
      set(Ssampling, c, 0, int(factors[0][c]));
      set(Ssampling, c, 1, int(factors[1][c]));
    }
  } else if (!have_size) {
    for (int d = 0; d < 2; ++d) {
      // Dimensions and factors are both known, so the windows of acceptable ends are intersected.
      // Dimension 5 with factor 2 allows 9 to 10 and dimension 4 with factor 3 allows 10 to 12,
      // which leaves 10. If several ends remain, the lowest is taken.
      int64_t hi = INT64_MAX;
      int64_t lo = INT64_MIN;
      for (int c = 0; c < n; ++c) {
        const int64_t fitted = fitted_end(origin[d], dims[d][c], factors[d][c]);
        hi = fitted < hi ? fitted : hi;
        lo = fitted - factors[d][c] + 1 > lo ? fitted - factors[d][c] + 1 : lo;
      }
      if (lo > hi || lo > INT32_MAX) {
        report_with_attributes(
            d == 1 ? "Problem trying to finalize SIZ information. Horizontal component "
                     "dimensions and sub-sampling factors are incompatible." AVAILABLE
                   : "Problem trying to finalize SIZ information. Vertical component dimensions "
                     "and sub-sampling factors are incompatible." AVAILABLE);
      }
      end[d] = lo;
    }
    set(Ssize, 0, 0, int(end[0]));
    set(Ssize, 0, 1, int(end[1]));
  }

  // When dimensions, factors and size are all given, no branch above has run, so their agreement
  // is tested here for the first time.
  for (int c = 0; c < n; ++c) {
    for (int d = 0; d < 2; ++d) {
      if (component_extent(end[d], origin[d], factors[d][c]) != dims[d][c]) {
        report_with_attributes(
            "Problem trying to finalize SIZ information. Dimensions are inconsistent.  Available "
            "information is as follows:\n\n");
      }
    }
  }

  int tile_origin[2] = {0, 0};
  if (!get(Stile_origin, 0, 0, tile_origin[0]) || !get(Stile_origin, 0, 1, tile_origin[1])) {
    tile_origin[0] = origin[0];
    tile_origin[1] = origin[1];
    set(Stile_origin, 0, 0, tile_origin[0]);
    set(Stile_origin, 0, 1, tile_origin[1]);
  }
  int tiles[2] = {0, 0};
  if (!get(Stiles, 0, 0, tiles[0]) || !get(Stiles, 0, 1, tiles[1])) {
    for (int d = 0; d < 2; ++d) {
      // By default a single tile reaches from the tile origin to the canvas end, with its size
      // capped at what an int holds.
      const int64_t single = end[d] - tile_origin[d];
      tiles[d] = single > INT32_MAX ? INT32_MAX : int(single);
      set(Stiles, 0, d, tiles[d]);
    }
  }
  for (int d = 0; d < 2; ++d) {
    // The image origin has to lie inside the first tile. Origin 100 with tile origin 0 and tile
    // size 64 fails, as the tile ends at 64; a tile size of 0 or less fails as well. The 64-bit
    // sum keeps a large tile size from overflowing.
    if (tile_origin[d] > origin[d] || int64_t(origin[d]) >= int64_t(tile_origin[d]) + tiles[d]) {
      report_with_attributes(
          "Problems trying to finalize SIZ information. Illegal tile origin coordinates.  The "
          "first tile must have a non-empty intersection with the image region on the canvas. "
          "Available information is as follows:\n\n");
    }
  }

  int profile = 2;
  // `profile` starts at 2, so the default also passes the range check that follows.
  if (!get(Sprofile, 0, 0, profile)) set(Sprofile, 0, 0, 2);
  if (profile < 0 || profile > 2) {
    report_core_error(
        "Illegal profile index.  \"Sprofile\" must be set to 0, 1 or 2 only, where Profile-2 is "
        "the unrestricted profile.");
  }
}
