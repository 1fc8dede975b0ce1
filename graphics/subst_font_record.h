// What the font mapper tells the engine font about the face that stands in
// for a font a document names but does not embed.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"

struct SubstFontRecord : public ManagedObject {
  // Flag bits.
  static constexpr uint32_t kMultipleMaster = 0x01;  // a built-in multiple-master face
  static constexpr uint32_t kSymbolRetried = 0x20;   // the request was made again without Symbolic
  static constexpr uint32_t kInstalledMatch = 0x40;  // a standard or installed face was matched

  uint32_t reserved_word = 0;
  ByteString face_name;
  int32_t charset = 0;  // Windows charset number
  uint32_t flags = 0;
  // Stored when a bold face was asked for and the face is not bold, and for
  // the multiple-master faces.
  int32_t weight = 0;
  // Degrees; stored when an italic face was asked for and the face is not.
  int32_t italic_angle = 0;
};
