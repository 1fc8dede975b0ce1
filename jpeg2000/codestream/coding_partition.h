// The arithmetic of a tile-component's coding partitions: subband regions
// from their parent resolution, the index range of the cells of a partition
// that meet a region, and the rules every partition must obey. Everything
// is worked in 64 bits, so no canvas coordinate can wrap on the way.
#pragma once

#include "jpeg2000/codestream/region.h"

// The region of a subband of `parent`: high_y and high_x pick the high-pass
// half in each direction. `extension` widens the image on both sides by the
// synthesis support of the kernel (0 for the subband itself), so that an
// apparent region keeps the samples its synthesis reads.
RegionDims subband_region(const RegionDims& parent, bool high_y, bool high_x,
                          RegionCoords extension = {});

// The cells of the partition (position = origin, size = cell size) that meet
// `region`: position = first cell index, size = count (0 for an empty
// region).
RegionDims partition_index_range(const RegionDims& region, const RegionDims& partition);

// A code-block or precinct partition must have origins 0 or 1 and
// power-of-2 cell sizes; otherwise the core error.
void check_coding_partition(const RegionDims& partition);

// The smallest n with 2^n >= value (0 for values up to 1).
int log2_ceiling(int64_t value);
