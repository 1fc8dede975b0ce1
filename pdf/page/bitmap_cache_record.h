// A record of the render data's bitmap caches: maps by name, each from a
// key to a RasterBitmap. Destroying the record destroys the bitmaps.
#pragma once

#include "base/string_to_ptr_map.h"

class BitmapCacheRecord : public ManagedObject {
 public:
  BitmapCacheRecord() = default;
  ~BitmapCacheRecord();
  BitmapCacheRecord(const BitmapCacheRecord&) = delete;
  BitmapCacheRecord& operator=(const BitmapCacheRecord&) = delete;

  // Name -> PtrToPtrMap (owned) of RasterBitmaps (owned).
  StringToPtrMap& GetMaps() { return maps_; }

 private:
  StringToPtrMap maps_{10};
};
