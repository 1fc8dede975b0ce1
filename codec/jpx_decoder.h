// What an open JPEG 2000 image holds: its source, the JP2 structure when the
// data is a JP2 file, the code-stream and the image region on the grid of
// its finest component.
#pragma once

#include <memory>

#include "base/memory_manager.h"
#include "codec/jpx_memory_source.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/jp2/jp2_family_src.h"
#include "jpeg2000/jp2/jp2_source.h"

class JpxDecoder : public ManagedObject {
 public:
  JpxDecoder(const uint8_t* data, uint32_t size) : source(data, size) {}
  ~JpxDecoder();

  // Throws on an error of the decoder; false when the data is no image.
  bool Open();

  JpxMemorySource source;
  jp2_family_src family;
  jp2_source jp2;
  bool is_jp2 = false;
  j2k_codestream codestream;
  RegionDims image_region;
};
