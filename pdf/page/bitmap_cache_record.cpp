/*
 * Frees the bitmaps of a map before the map itself, which holds the pointers needed to reach them.
 */
#include "pdf/page/bitmap_cache_record.h"

#include "base/ptr_to_ptr_map.h"
#include "graphics/raster_bitmap.h"
#include "pdf/page/map_release.h"

BitmapCacheRecord::~BitmapCacheRecord() {
  ReleaseMapValues<PtrToPtrMap>(maps_, [](PtrToPtrMap* bitmaps) {
    ReleaseMapValues<RasterBitmap>(*bitmaps, [](RasterBitmap* bitmap) { delete bitmap; });
    delete bitmaps;
  });
}
