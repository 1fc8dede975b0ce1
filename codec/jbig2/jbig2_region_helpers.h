// Steps the region segment handlers share.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_document.h"

// Adaptive template offsets: `count` signed bytes.
bool Jbig2ReadAtPixels(Jbig2Stream* stream, int count, int* at);
// Sides within the limits and their bytes within the context's budget:
// counted on success, which the caller undoes or hands to the segment.
int Jbig2ReserveRegion(Jbig2Document* document, const Jbig2RegionInfo& info, uint64_t* bytes);
// Keeps an intermediate region as the segment's result, or composes an
// immediate one onto the page and lets it go.
int Jbig2FinishRegion(Jbig2Document* document, Jbig2Segment* segment, const Jbig2RegionInfo& info,
                      Jbig2Bitmap* bitmap, uint64_t bytes);
// Sets `*target` to `rows` when an immediate region may be decoded straight
// into the page rows it covers (see Jbig2Document::PageRowsFor), else to
// none; 0 or the error of growing the page.
int Jbig2PageRowsFor(Jbig2Document* document, const Jbig2Segment* segment,
                     const Jbig2RegionInfo& info, bool within_rows, Jbig2Bitmap* rows,
                     Jbig2Bitmap** target);
